// Request address texts to addresses, under the three rules of the commands.
#include <gtest/gtest.h>

#include "DeploymentFixture.h"
#include "deployment/DottedAddress.h"

namespace {

using Telvar::AddressRule;

TEST(DottedToAddress, ConvertsUnderEachRule) {
    const struct {
        const char* text;
        AddressRule rule;
        const char* expected;  // null: the conversion fails
    } cases[] = {
        {"192.168.1.20", Telvar::interfaceRule, "192.168.1.20"},
        {"192.168.1.20:80", Telvar::interfaceRule, "192.168.1.20"},
        {"192.168.1.20/24", Telvar::interfaceRule, "192.168.1.20"},
        {"192.168.1.20/24:80", Telvar::interfaceRule, "192.168.1.20"},
        {"1.2.3", Telvar::interfaceRule, nullptr},
        {"1.2.3.4.5", Telvar::interfaceRule, "1.2.3.4"},
        {"1.2.3.4.", Telvar::interfaceRule, "1.2.3.4"},
        {"0.0.0.0", Telvar::interfaceRule, "0.0.0.0"},
        {"192.168.1.20:80", Telvar::plainRule, nullptr},
        {"10.0.0.x", Telvar::plainRule, nullptr},
        {"10.0.0.256", Telvar::plainRule, nullptr},
        {"1..2.3", Telvar::plainRule, nullptr},
        {"0x0a.0.0.1", Telvar::plainRule, nullptr},
        {"010.0.0.1", Telvar::plainRule, nullptr},
        {" 10.0.0.1", Telvar::plainRule, nullptr},
        {"10.0.0.5:1234", Telvar::scanRule, "10.0.0.5"},
        {"10.0.0.5/24", Telvar::scanRule, "10.0.0.5"},
        {"10.0.0", Telvar::scanRule, nullptr},
        {"1.2.3.4.5", Telvar::scanRule, nullptr},
        {"", Telvar::scanRule, nullptr},
    };
    for (const auto& c : cases) {
        std::uint32_t value = 0;
        const bool converted = Telvar::dottedToAddress(c.text, c.rule, value);
        if (c.expected == nullptr) {
            EXPECT_FALSE(converted) << c.text;
        } else {
            EXPECT_TRUE(converted) << c.text;
            EXPECT_EQ(value, deploytest::address(c.expected)) << c.text;
        }
    }
}

TEST(DottedToAddress, FirstPartIsTheLowestAddressedByte) {
    std::uint32_t value = 0;
    ASSERT_TRUE(Telvar::dottedToAddress("1.2.3.4", Telvar::plainRule, value));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 4);
}

}  // namespace
