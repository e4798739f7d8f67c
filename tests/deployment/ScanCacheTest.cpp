// The scan cache: filing order and replacement, the age limit, erasing by
// address, the table of interfaces and the fit rule of the reply.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "DeploymentFixture.h"
#include "deployment/DeploymentContext.h"

namespace {

using deploytest::address;
using deploytest::report;
using deploytest::setText;
using Telvar::DeploymentContext;
using Telvar::DeviceDesc;
using Telvar::DiscoveredDevices;

// "serial/method" of each listed device, in reply order.
std::vector<std::string> listed(const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.c_str());
    EXPECT_TRUE(document.IsObject()) << json;
    std::vector<std::string> out;
    for (const auto& device : document["devices"].GetArray())
        out.push_back(std::string(device["SerialNumber"].GetString()) + "/" +
                      device["DiscoveryProtocol"].GetString());
    return out;
}

class ScanCacheTest : public ::testing::Test {
protected:
    deploytest::FakeClock clock;
    DiscoveredDevices cache;
};

TEST_F(ScanCacheTest, EmptyCacheGivesAnEmptyList) { EXPECT_EQ(cache.toJson(), "{\"devices\":[]}"); }

TEST_F(ScanCacheTest, FilingReplacesTheFirstMatchAndAppends) {
    using List = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<DeviceDesc> reports;
        List expected;
    } cases[] = {
        {"two methods keep one record each",
         {report("00:1a", "A", "D"), report("00:1a", "B", "E")},
         List{"A/D", "B/E"}},
        {"a repeat moves to the end",
         {report("00:1a", "A", "D"), report("00:2b", "B", "D"), report("00:1a", "C", "D")},
         List{"B/D", "C/D"}},
        {"same serial without MAC replaces",
         {report("", "S", "D"), report("", "S", "D")},
         List{"S/D"}},
        {"neither MAC nor serial keep replacing",
         {report("", "", "D"), report("", "", "D"), report("", "", "D")},
         List{"/D"}},
        {"a report without MAC replaces a record with one by serial",
         {report("00:1a", "S", "D"), report("", "S", "D")},
         List{"S/D"}},
        {"a report with MAC never replaces a record without",
         {report("", "S", "D"), report("00:1a", "S", "D")},
         List{"S/D", "S/D"}},
        {"MAC case counts",
         {report("00:1A:2B:3C:4D:5E", "X", "D"), report("00:1a:2b:3c:4d:5e", "Y", "D")},
         List{"X/D", "Y/D"}},
    };
    for (const auto& c : cases) {
        DiscoveredDevices devices;
        for (const DeviceDesc& desc : c.reports) devices.update(desc);
        EXPECT_EQ(listed(devices.toJson()), c.expected) << c.name;
    }
}

TEST_F(ScanCacheTest, OnlyTheFirstMatchGoes) {
    // Two records that one later report both matches: one without a MAC,
    // filed under a serial, and one filed with the same serial after it.
    cache.update(report("", "S", "D"));
    cache.update(report("00:1a", "S", "D"));
    cache.update(report("", "S", "D"));
    rapidjson::Document document;
    document.Parse(cache.toJson().c_str());
    const auto& devices = document["devices"];
    ASSERT_EQ(devices.Size(), 2u);
    EXPECT_STREQ(devices[0]["MACaddress"].GetString(), "00:1a");
    EXPECT_STREQ(devices[1]["MACaddress"].GetString(), "");
}

TEST_F(ScanCacheTest, PurgeDropsRecordsMoreThanThreeSecondsOld) {
    clock.set(1000);
    cache.update(report("00:01", "old", "D"));
    clock.set(1002);
    cache.update(report("00:02", "newer", "D"));

    clock.set(1003);
    cache.purgeStale();
    EXPECT_EQ(listed(cache.toJson()), (std::vector<std::string>{"old/D", "newer/D"}));
    clock.set(1004);
    cache.purgeStale();
    EXPECT_EQ(listed(cache.toJson()), (std::vector<std::string>{"newer/D"}));
    clock.set(1006);
    cache.purgeStale();
    EXPECT_EQ(listed(cache.toJson()), std::vector<std::string>{});
}

TEST_F(ScanCacheTest, ReportedAgainCountsFromTheNewReport) {
    clock.set(1000);
    cache.update(report("00:01", "A", "D"));
    clock.set(1003);
    cache.update(report("00:01", "A", "D"));
    clock.set(1006);
    cache.purgeStale();
    EXPECT_EQ(listed(cache.toJson()), (std::vector<std::string>{"A/D"}));
}

TEST_F(ScanCacheTest, EraseByIPRemovesEveryMethodsRecords) {
    cache.update(report("00:01", "A", "D", "10.0.0.5"));
    cache.update(report("00:02", "B", "D", "10.0.0.6"));
    cache.update(report("00:01", "C", "E", "10.0.0.5:80/24"));
    cache.update(report("00:03", "F", "E", "10.0.0.50"));
    cache.eraseByIP("10.0.0.5");
    EXPECT_EQ(listed(cache.toJson()), (std::vector<std::string>{"B/D", "F/E"}));
}

class DeploymentContextTest : public ::testing::Test {
protected:
    // Files reports through the discovery callback, as a plug-in does.
    int deliver(std::vector<DeviceDesc> reports, const char* interfaceText) {
        return DeploymentContext::onDiscoveryResult(reports.data(),
                                                    static_cast<std::uint32_t>(reports.size()),
                                                    &context, address(interfaceText));
    }
    std::string devicesJson(const char* interfaceText, int bodySize = 4096) {
        std::vector<char> body(static_cast<std::size_t>(bodySize), '\0');
        EXPECT_TRUE(context.getDevicesJson(body.data(), bodySize, address(interfaceText)));
        return std::string(body.data(), strnlen(body.data(), body.size()));
    }

    deploytest::FakeClock clock;
    DeploymentContext context{nullptr};
};

TEST_F(DeploymentContextTest, ReportsForAnInterfaceWithoutCacheAreDropped) {
    EXPECT_EQ(deliver({report("00:01", "A", "D")}, "10.0.0.1"), 0);
    EXPECT_EQ(context.getCache(address("10.0.0.1")), nullptr);
    EXPECT_EQ(devicesJson("10.0.0.1"), "{\"devices\":[]}");
}

TEST_F(DeploymentContextTest, CachesAreKeptPerInterface) {
    devicesJson("10.0.0.1");
    devicesJson("10.0.1.1");
    EXPECT_EQ(deliver({report("00:01", "A", "D"), report("00:01", "B", "D")}, "10.0.0.1"), 0);
    EXPECT_EQ(deliver({report("00:02", "C", "D")}, "10.0.1.1"), 0);
    // Within one array a later report replaces an earlier one it matches.
    EXPECT_EQ(listed(devicesJson("10.0.0.1")), (std::vector<std::string>{"B/D"}));
    EXPECT_EQ(listed(devicesJson("10.0.1.1")), (std::vector<std::string>{"C/D"}));
}

TEST_F(DeploymentContextTest, ForgetDeviceTouchesOnlyItsInterface) {
    EXPECT_TRUE(context.forgetDevice("10.0.0.5", address("10.0.0.1")));
    EXPECT_EQ(context.getCache(address("10.0.0.1")), nullptr);

    devicesJson("10.0.0.1");
    devicesJson("10.0.1.1");
    deliver({report("00:01", "A", "D", "10.0.0.5"), report("00:02", "B", "E", "10.0.0.5")},
            "10.0.0.1");
    deliver({report("00:03", "C", "D", "10.0.0.5")}, "10.0.1.1");
    EXPECT_TRUE(context.forgetDevice("10.0.0.5", address("10.0.0.1")));
    EXPECT_EQ(listed(devicesJson("10.0.0.1")), std::vector<std::string>{});
    EXPECT_EQ(listed(devicesJson("10.0.1.1")), (std::vector<std::string>{"C/D"}));
}

TEST_F(DeploymentContextTest, TheReplyIsCopiedOnlyWithRoomToSpare) {
    devicesJson("10.0.0.1");
    deliver({report("00:01", "A", "D")}, "10.0.0.1");
    const std::string text = devicesJson("10.0.0.1");
    const int length = static_cast<int>(text.size());
    ASSERT_GT(length, 20);

    const struct {
        int size;
        bool copied;
    } cases[] = {{length + 2, true}, {length + 1, false}, {length, false}, {0, false}, {-1, false}};
    for (const auto& c : cases) {
        std::vector<char> body(static_cast<std::size_t>(length) + 8, 'x');
        context.getDevicesJson(body.data(), c.size, address("10.0.0.1"));
        if (c.copied)
            EXPECT_EQ(std::string(body.data()), text) << c.size;
        else
            EXPECT_EQ(body[0], 'x') << c.size;
    }
}

TEST_F(DeploymentContextTest, ReadingPurgesStaleRecords) {
    clock.set(500);
    devicesJson("10.0.0.1");
    deliver({report("00:01", "A", "D")}, "10.0.0.1");
    clock.set(503);
    EXPECT_EQ(listed(devicesJson("10.0.0.1")), (std::vector<std::string>{"A/D"}));
    clock.set(504);
    EXPECT_EQ(listed(devicesJson("10.0.0.1")), std::vector<std::string>{});
}

}  // namespace
