// The AES-256-CTR key stream against the NIST SP 800-38A F.5.5 vectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encryption/AesCtr.h"

namespace {

std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

const std::vector<std::uint8_t> nistKey =
    hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<std::uint8_t> nistCounter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const std::vector<std::uint8_t> nistPlaintext = hex(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const std::vector<std::uint8_t> nistCiphertext = hex(
    "601ec313775789a5b7a7f504bbf3d228"
    "f443e3ca4d62b59aca84e990cacaf5c5"
    "2b0930daa23de94ce87017ba2d84988d"
    "dfc9c58db67aada613c2dd08457941a6");

// How the 64 bytes are split into calls: the counter carries from call to
// call, whole blocks or not.
struct Split {
    const char* name;
    std::vector<std::size_t> pieces;
};

class CipherKnownAnswer : public ::testing::TestWithParam<Split> {};

TEST_P(CipherKnownAnswer, EncryptsAndDecryptsTheF55Vectors) {
    for (const bool encrypting : {true, false}) {
        const std::vector<std::uint8_t>& in = encrypting ? nistPlaintext : nistCiphertext;
        const std::vector<std::uint8_t>& expected = encrypting ? nistCiphertext : nistPlaintext;
        Telvar::AesCtrStream stream;
        ASSERT_TRUE(stream.start(nistKey.data(), nistCounter.data()));
        std::vector<std::uint8_t> out(in.size());
        std::size_t at = 0;
        for (std::size_t piece : GetParam().pieces) {
            ASSERT_TRUE(stream.apply(in.data() + at, out.data() + at, piece));
            at += piece;
        }
        ASSERT_EQ(at, in.size());
        EXPECT_EQ(out, expected) << (encrypting ? "encrypt" : "decrypt");
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, CipherKnownAnswer,
                         ::testing::Values(Split{"OneCall", {64}},
                                           Split{"BlockByBlock", {16, 16, 16, 16}},
                                           Split{"Uneven", {5, 27, 32}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CipherStream, RefusesWorkBeforeStartAndAfterStop) {
    Telvar::AesCtrStream stream;
    std::uint8_t block[16] = {};
    EXPECT_FALSE(stream.apply(block, block, sizeof block));
    ASSERT_TRUE(stream.start(nistKey.data(), nistCounter.data()));
    stream.stop();
    EXPECT_FALSE(stream.started());
    EXPECT_FALSE(stream.apply(block, block, sizeof block));
}

}  // namespace
