// Parsing outside JSON, with numbers the parser cannot take safely refused.
#include "pluginhost/OutsideJson.h"

#include <cstdint>

namespace Telvar {

namespace {

constexpr std::uint64_t exponentLimit = 1000000000;

// Scans the number texts outside strings; a text that is not JSON passes to
// the parser, which refuses it.
bool numbersParseSafely(const char* text) {
    enum class Part { Other, Integer, Fraction, ExponentSign, Exponent };
    Part part = Part::Other;
    bool inString = false;
    std::uint64_t fractionDigits = 0;
    std::uint64_t exponent = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        const char c = *at;
        if (inString) {
            if (c == '\\' && at[1] != '\0')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        const bool exponentMark = c == 'e' || c == 'E';
        if (part == Part::Integer && (digit || c == '.' || exponentMark)) {
            part = digit ? Part::Integer : c == '.' ? Part::Fraction : Part::ExponentSign;
            continue;
        }
        if (part == Part::Fraction && (digit || exponentMark)) {
            if (exponentMark) {
                part = Part::ExponentSign;
            } else if (++fractionDigits > exponentLimit) {
                return false;
            }
            continue;
        }
        if (part == Part::ExponentSign && (c == '+' || c == '-')) {
            part = Part::Exponent;
            continue;
        }
        if ((part == Part::ExponentSign || part == Part::Exponent) && digit) {
            part = Part::Exponent;
            exponent = exponent * 10 + static_cast<std::uint64_t>(c - '0');
            if (exponent + fractionDigits > exponentLimit) return false;
            continue;
        }
        // Anything else ends the number in hand, if any.
        fractionDigits = 0;
        exponent = 0;
        inString = c == '"';
        part = digit || c == '-' ? Part::Integer : Part::Other;
    }
    return true;
}

}  // namespace

bool parseOutsideJson(rapidjson::Document& document, const char* text) {
    if (!numbersParseSafely(text)) return false;
    // Iterative: deeply nested input must not exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text);
    return !document.HasParseError();
}

}  // namespace Telvar
