// Media keys and their key packages: recipients read from PEM texts, the
// package layout, the wrapped keys handed back and the key check.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "RecordReceiver.h"
#include "TestKeys.h"
#include "encryption/AesSetting.h"
#include "telvar/EncryptionFormat.h"

namespace {

using enctest::certificatePem;
using enctest::rsaKey;
namespace Fmt = Telvar::EncFormat;

// These tests turn certificates made on the fly into recipients with readRecipients, then pass the
// list to AES_Setting::generate and inspect what comes out. A successful generate fills the
// setting's key and package and appends one serial and wrapped key per recipient to the caller's
// list. The package is checked byte by byte, and the wrapped keys are opened again with the
// matching private keys. The last tests cover refusals, which must leave both the package and the
// caller's list as they were.
std::vector<std::string> serialsOf(const std::vector<Telvar::RecipientKey>& recipients) {
    std::vector<std::string> serials;
    for (const Telvar::RecipientKey& recipient : recipients) serials.push_back(recipient.serialHex);
    return serials;
}

TEST(AesSettingTest, StartsWithZeroKeyAndTheFixedCounterBlock) {
    Telvar::AES_Setting setting;
    EXPECT_EQ(setting.key, std::vector<std::uint8_t>(32, 0));
    std::vector<std::uint8_t> iv(std::begin(Fmt::ivFixedBytes), std::end(Fmt::ivFixedBytes));
    // The fixed bytes fill the front of the 16-byte block and zeros fill the rest.
    iv.resize(16, 0);
    EXPECT_EQ(setting.iv, iv);
    EXPECT_TRUE(setting.keyPackage.empty());
}

struct RecipientCase {
    const char* name;
    std::vector<std::string> texts;
    std::vector<std::string> serials;
    // Counts the non-empty texts that yielded no recipient. An empty text is skipped without being
    // counted, so {"", "x", ec} gives 2, not 3.
    std::size_t unusableTexts;
};

class ReadRecipientsTest : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(ReadRecipientsTest, TakesOneCertificateAfterEachNonEmptyText) {
    const Telvar::RecipientList list = Telvar::readRecipients(GetParam().texts);
    EXPECT_EQ(serialsOf(list.recipients), GetParam().serials);
    EXPECT_EQ(list.unusableTexts, GetParam().unusableTexts);
}

std::vector<RecipientCase> recipientCases() {
    const std::string a = certificatePem(rsaKey(0), "0A");
    const std::string b = certificatePem(rsaKey(1), "0B");
    const std::string c = certificatePem(rsaKey(0), "0C");
    const std::string ec = certificatePem(enctest::ecKey(), "EC");
    // A valid RSA certificate, but with a 1024-bit key, so it shows that the key size is tested as
    // well as the key type.
    const std::string small = certificatePem(enctest::rsa1024Key(), "0400");
    return {
        {"None", {}, {}, 0},
        {"EmptyText", {"", a}, {"0A"}, 0},
        {"InOrder", {a, b}, {"0A", "0B"}, 0},
        // The second certificate of the first text stands in for the next
        // text's first; the third text then supplies the one left over.
        {"TwoInOneText", {a + b, c, "x"}, {"0A", "0B", "0C"}, 0},
        {"NotACertificate", {"not a certificate", a}, {"0A"}, 1},
        {"NotAnRsa2048Key", {ec, small, b}, {"0B"}, 2},
        {"NothingUsable", {"", "x", ec}, {}, 2},
    };
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadRecipientsTest, ::testing::ValuesIn(recipientCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadRecipientsTest, WritesSerialsAsBnBn2hexDoes) {
    const auto recipients =
        Telvar::readRecipients({certificatePem(rsaKey(0), "abcdef0123456789abcdef01"),
                                certificatePem(rsaKey(0), "0")})
            .recipients;
    // Hex digits come out in upper case, and a zero serial is the single digit "0", although other
    // values keep whole bytes, such as "0A" above.
    EXPECT_EQ(serialsOf(recipients),
              (std::vector<std::string>{"ABCDEF0123456789ABCDEF01", "0"}));
}

class GenerateTest : public ::testing::Test {
protected:
    // Recipient i gets rsaKey(i % 2). Tests that unwrap an entry must pick the private key by the
    // same rule.
    std::vector<Telvar::RecipientKey> recipients(const std::vector<std::string>& serials) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < serials.size(); ++i)
            texts.push_back(certificatePem(rsaKey(static_cast<int>(i % 2)), serials[i]));
        return Telvar::readRecipients(texts).recipients;
    }
};

TEST_F(GenerateTest, PackageHoldsOneEntryPerRecipientAndTheKeyCheck) {
    for (std::size_t count : {0u, 1u, 2u}) {
        SCOPED_TRACE(count);
        const std::vector<std::string> serials{"0ABCDE", "ABCDEF0123456789ABCDEF01"};
        // Takes the first `count` serials, so the rounds run with no recipient, one and two.
        const auto list = recipients({serials.begin(), serials.begin() + count});
        Telvar::AES_Setting setting;
        Telvar::WrappedKeyList pairs;
        ASSERT_TRUE(setting.generate(list, pairs));

        EXPECT_NE(setting.key, std::vector<std::uint8_t>(32, 0));
        // An entry is a 20-byte serial field plus a 256-byte RSA-2048 ciphertext, 276 bytes in
        // all, and the 16-byte key check follows the last entry. Two recipients give 568 bytes;
        // none still gives the 16 bytes of the check.
        ASSERT_EQ(setting.keyPackage.size(), 276 * count + 16);
        const std::vector<std::uint8_t> check(setting.keyPackage.end() - 16,
                                              setting.keyPackage.end());
        EXPECT_EQ(check, enctest::keyCheckOf(setting.key));
        ASSERT_EQ(pairs.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(pairs[i].first, serials[i]);
            EXPECT_EQ(pairs[i].second, enctest::entryWrappedKey(setting.keyPackage, i));
            // Shows that the pair is usable and not just equal to the package bytes: the
            // recipient's private key must give back the media key itself.
            EXPECT_EQ(enctest::unwrapKey(rsaKey(static_cast<int>(i % 2)), pairs[i].second),
                      setting.key);
        }
    }
}

TEST_F(GenerateTest, SerialFieldHoldsTheFirstTwentyCharactersZeroFilled) {
    const auto list = recipients({"0ABCDE", "ABCDEF0123456789ABCDEF01"});
    Telvar::AES_Setting setting;
    Telvar::WrappedKeyList pairs;
    ASSERT_TRUE(setting.generate(list, pairs));
    const std::uint8_t* first = setting.keyPackage.data();
    EXPECT_EQ(std::string(first, first + 6), "0ABCDE");
    EXPECT_EQ(std::vector<std::uint8_t>(first + 6, first + 20), std::vector<std::uint8_t>(14, 0));
    // The second entry starts right after the first, at byte 276. Its 24-character serial is cut
    // to 20 characters with no terminator, while the pair handed to the caller keeps all 24.
    const std::uint8_t* second = first + 276;
    EXPECT_EQ(std::string(second, second + 20), "ABCDEF0123456789ABCD");
    EXPECT_EQ(pairs[1].first, "ABCDEF0123456789ABCDEF01");
}

TEST_F(GenerateTest, TwoKeysShareSerialFieldsButNothingElse) {
    const auto list = recipients({"0A", "0B"});
    Telvar::AES_Setting first, second;
    Telvar::WrappedKeyList pairs;
    ASSERT_TRUE(first.generate(list, pairs));
    ASSERT_TRUE(second.generate(list, pairs));
    ASSERT_EQ(pairs.size(), 4u);  // appended, the first key's pairs first
    EXPECT_EQ(pairs[0].second, enctest::entryWrappedKey(first.keyPackage, 0));
    // With two recipients per key, pairs 0 and 1 belong to the first key, so the second key's
    // pairs start at index 2.
    EXPECT_EQ(pairs[2].second, enctest::entryWrappedKey(second.keyPackage, 0));
    for (std::size_t entry = 0; entry < 2; ++entry) {
        EXPECT_EQ(enctest::entrySerial(first.keyPackage, entry),
                  enctest::entrySerial(second.keyPackage, entry));
        EXPECT_NE(enctest::entryWrappedKey(first.keyPackage, entry),
                  enctest::entryWrappedKey(second.keyPackage, entry));
    }
    EXPECT_NE(std::vector<std::uint8_t>(first.keyPackage.end() - 16, first.keyPackage.end()),
              std::vector<std::uint8_t>(second.keyPackage.end() - 16, second.keyPackage.end()));
}

// One recipient's wrap failing (a key that OpenSSL cannot encrypt with)
// makes no key: no package, and no pair for the recipients before it.
TEST_F(GenerateTest, AFailedWrapMakesNoKeyAndAppendsNothing) {
    auto list = recipients({"0A", "0B"});
    // The list entry owns its key and drops a reference when destroyed. The extra reference taken
    // here keeps the shared EC key alive for other tests.
    EVP_PKEY_up_ref(enctest::ecKey());
    // Placed between two usable recipients, so that there is one ahead of it whose pair must not
    // be left behind.
    list.insert(list.begin() + 1,
                Telvar::RecipientKey{"EC", decltype(list[0].key)(enctest::ecKey())});
    // The entry present beforehand tells a list left alone from one that was emptied.
    Telvar::WrappedKeyList pairs{{"kept", {1}}};
    Telvar::AES_Setting setting;
    EXPECT_FALSE(setting.generate(list, pairs));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, "kept");
    EXPECT_TRUE(setting.keyPackage.empty());
}

// headerLength is 16 bits: a package can serve 237 recipients, and a list
// one longer makes no key rather than a header that cannot say its length.
TEST_F(GenerateTest, ServesAtMost237Recipients) {
    const auto one = recipients({"0A"});
    std::vector<Telvar::RecipientKey> list;
    // Builds 238 entries from one certificate. Each entry shares the same RSA key, so each needs
    // its own reference.
    for (std::size_t i = 0; i < Fmt::maxRecipients + 1; ++i) {
        EVP_PKEY_up_ref(one[0].key.get());
        list.push_back(Telvar::RecipientKey{"0A", decltype(one[0].key)(one[0].key.get())});
    }
    Telvar::WrappedKeyList pairs{{"kept", {1}}};
    Telvar::AES_Setting refused;
    EXPECT_FALSE(refused.generate(list, pairs));
    EXPECT_EQ(pairs.size(), 1u);
    EXPECT_TRUE(refused.keyPackage.empty());

    list.pop_back();
    Telvar::AES_Setting largest;
    ASSERT_TRUE(largest.generate(list, pairs));
    EXPECT_EQ(pairs.size(), 1 + Fmt::maxRecipients);
    // 237 entries take 237 * 276 + 16 = 65428 bytes and the header adds 28, giving 65456. One more
    // entry would make 65732, past the 16-bit limit of 65535.
    EXPECT_EQ(Fmt::keyHeaderLength(largest.keyPackage.size()), 65456u);
}

}  // namespace
