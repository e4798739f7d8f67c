// Concurrent "Scan" commands on one interface while discovery plug-ins report
// from threads of their own (run under ThreadSanitizer in CI).
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "DeplCommandFixture.h"

namespace {

using namespace deploytest;

std::vector<Telvar::DeviceDesc> fleet(const char* method, int count) {
    std::vector<Telvar::DeviceDesc> devices;
    for (int i = 0; i < count; ++i) {
        char mac[32];
        char ip[32];
        std::snprintf(mac, sizeof mac, "00:00:00:00:%02x:%02x", i / 256, i % 256);
        std::snprintf(ip, sizeof ip, "10.0.%d.%d:80/24", i / 200, i % 200 + 2);
        devices.push_back(report(mac, "S", method, ip));
    }
    return devices;
}

// The number of devices of a reply, -1 when it is no scan reply.
int deviceCount(const std::string& body) {
    rapidjson::Document document;
    document.Parse(body.c_str());
    if (!document.IsObject() || !document.HasMember("devices")) return -1;
    return static_cast<int>(document["devices"].Size());
}

TEST_F(DeplCommandTest, ConcurrentScansOfOneInterface) {
    constexpr int perMethod = 40;
    setReports(discovery, fleet("DeplDiscovery", perMethod), 4);
    setReports(otherDiscovery, fleet("OtherDiscovery", perMethod), 3);

    constexpr int hostThreads = 6;
    constexpr int scansEach = 15;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> counts(hostThreads);
    for (int t = 0; t < hostThreads; ++t) {
        threads.emplace_back([this, t, &counts] {
            for (int i = 0; i < scansEach; ++i) {
                const Reply reply = scan("10.0.0.1");
                counts[t].push_back(reply.status == 200 ? deviceCount(reply.body) : -2);
            }
        });
    }
    // Meanwhile devices are forgotten by address.
    const std::string forget = request({{"DiscoveryProtocol", "DeplDiscovery"},
                                        {"DVR_IP", "10.0.0.1"},
                                        {"old_IP", "10.0.0.2"},
                                        {"MAC", "00:00:00:00:00:00"},
                                        {"username", "admin"},
                                        {"DHCP", "True"}});
    threads.emplace_back([this, &forget] {
        for (int i = 0; i < scansEach; ++i)
            EXPECT_EQ(run(*manager, "SetAddress", forget).status, 200);
    });
    for (std::thread& thread : threads) thread.join();

    for (const std::vector<int>& seen : counts)
        for (int count : seen) {
            EXPECT_GE(count, 0);
            EXPECT_LE(count, 2 * perMethod);
        }
    scan("10.0.0.1");
    EXPECT_EQ(deviceCount(scan("10.0.0.1").body), 2 * perMethod);
}

}  // namespace
