// Request texts to parameter lists, and numeric parameter texts.
#include <gtest/gtest.h>

#include <string>

#include "deployment/RequestParams.h"

namespace {

using Telvar::parseRequestParams;
using Params = Telvar::PluginMan::RequestParams;

struct ParseCase {
    const char* name;
    std::string request;
    Params expected;
};

class ParseRequestParams : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRequestParams, GivesTheTopLevelScalarMembersInOrder) {
    EXPECT_EQ(parseRequestParams(GetParam().request.c_str()), GetParam().expected);
}

const std::string deeplyNested = std::string(200000, '[') + std::string(200000, ']');
const std::string deeplyNestedMember =
    "{\"a\":" + std::string(200000, '{') + "}";

INSTANTIATE_TEST_SUITE_P(
    Requests, ParseRequestParams,
    ::testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"Unparsable", "{\"interface\":", {}},
        ParseCase{"Array", "[\"interface\",\"10.0.0.1\"]", {}},
        ParseCase{"LoneString", "\"interface\"", {}},
        ParseCase{"TrailingText", "{\"a\":\"b\"} x", {}},
        ParseCase{"TwoDocuments", "{\"a\":\"b\"}{\"c\":\"d\"}", {}},
        ParseCase{"SkipsNullObjectArray",
                  "{\"interface\":\"10.0.0.1\",\"n\":null,\"o\":{\"x\":\"y\"},\"a\":[1]}",
                  {{"interface", "10.0.0.1"}}},
        ParseCase{"RepeatsKeptInOrder", "{\"brand\":\"A\",\"model\":\"m\",\"brand\":\"B\"}",
                  {{"brand", "A"}, {"model", "m"}, {"brand", "B"}}},
        ParseCase{"EscapedNulCutsValue", "{\"s\":\"ab\\u0000cd\"}", {{"s", "ab"}}},
        ParseCase{"EscapedNulCutsName", "{\"ab\\u0000cd\":\"v\"}", {{"ab", "v"}}},
        ParseCase{"EscapesResolved", "{\"s\":\"a\\\"b\\n\\u00e9\"}", {{"s", "a\"b\n\xc3\xa9"}}},
        ParseCase{"Numbers",
                  "{\"i\":42,\"n\":-7,\"u\":18446744073709551615,\"d\":1.5,\"z\":-0}",
                  {{"i", "42"}, {"n", "-7"}, {"u", "18446744073709551615"}, {"d", "1.5"},
                   {"z", "0"}}},
        ParseCase{"Booleans", "{\"t\":true,\"f\":false}", {{"t", "true"}, {"f", "false"}}},
        ParseCase{"WhiteSpaceAround", " \n{ \"a\" : \"b\" } \t", {{"a", "b"}}},
        // The parser's exponent arithmetic would overflow on these and read
        // its table of powers of ten out of bounds.
        ParseCase{"HugeNegativeExponentAfterFraction",
                  "{\"r\":0.000000000000000000000000000000000000000000000000000000000"
                  "e-2147483619,\"interface\":\"1.2.3.4\"}",
                  {}},
        ParseCase{"HugeExponentsWithinReason",
                  "{\"a\":1e-400,\"b\":0.5e-999999,\"s\":\"0.000e-2147483619\"}",
                  {{"a", "0.0"}, {"b", "0.0"}, {"s", "0.000e-2147483619"}}},
        ParseCase{"HugeExponentAfterAnEscapedQuote",
                  "{\"s\":\"\\\"\",\"r\":0.0000000000000000000000000000000000000000000000000"
                  "00000000e-2147483619}",
                  {}},
        ParseCase{"DeeplyNestedArray", deeplyNested, {}},
        ParseCase{"DeeplyNestedUnclosedMember", deeplyNestedMember, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ParseRequestParams, DeeplyNestedMemberIsSkipped) {
    const std::string request = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') +
                                ",\"interface\":\"1.2.3.4\"}";
    EXPECT_EQ(parseRequestParams(request.c_str()), (Params{{"interface", "1.2.3.4"}}));
}

TEST(LeadingInteger, ReadsTheTextsLeadingDecimalInteger) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"8080", 8080},     {"  -12x", -12},          {"+7", 7},
        {"", 0},            {"abc", 0},               {"1.9", 1},
        {"-", 0},           {"2147483647", 2147483647}, {"99999999999", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"-99999999999", -2147483647 - 1}, {"\t5", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(Telvar::leadingInteger(c.text), c.value) << c.text;
}

}  // namespace
