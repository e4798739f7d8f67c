// Discovery from several host threads at once, with plug-ins reporting from
// the calling thread and from threads of their own, and unloading racing a run.
#include <algorithm>
#include <atomic>
#include <thread>

#include "DiscoveryFixture.h"

namespace {

using discoverytest::DiscoveryTest;
using discoverytest::JoinReportersFn;
using discoverytest::Report;
using discoverytest::Reports;
using discoverytest::SetReportsFn;
using testsupport::pluginFile;

TEST_F(DiscoveryTest, ConcurrentRunsGetEveryReportWithTheirOwnContext) {
    constexpr int hostThreads = 4;
    constexpr std::uint32_t devicesPerReport = 3;
    const std::vector<std::string> paths{load("discovery_basic", "Alpha", pluginFile("alpha")),
                                         load("discovery_basic", "Beta", pluginFile("beta"))};
    for (const std::string& path : paths)
        control<SetReportsFn>(path, "testSetReports")(devicesPerReport, 1);

    std::vector<Reports> reports(hostThreads);
    std::vector<std::uint32_t> interfaces(hostThreads);
    std::vector<std::thread::id> callers(hostThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < hostThreads; ++t) {
        interfaces[t] = 0x0100000A + (static_cast<std::uint32_t>(t) << 24);  // 10.0.0.1 + t
        threads.emplace_back([&, t] {
            callers[t] = std::this_thread::get_id();
            manager->findAllDev(&Reports::receive, &reports[t], &interfaces[t], 1);
            manager->sendBlink(t % 2 == 0 ? "Alpha" : "Beta", "device", &interfaces[t], 1);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& path : paths) control<JoinReportersFn>(path, "testJoinReporters")();

    for (int t = 0; t < hostThreads; ++t) {
        const std::vector<Report> received = reports[t].snapshot();
        // Two methods, each reporting once on the caller's thread and once on its own.
        ASSERT_EQ(received.size(), 4u) << "host thread " << t;
        int onCaller = 0;
        for (const Report& report : received) {
            EXPECT_EQ(report.context, &reports[t]);
            EXPECT_EQ(report.interfaceAddr, interfaces[t]);
            ASSERT_EQ(report.deviceNames.size(), devicesPerReport);
            const std::string method = report.deviceNames[0].substr(0, report.deviceNames[0].find(' '));
            for (std::uint32_t i = 0; i < devicesPerReport; ++i)
                EXPECT_EQ(report.deviceNames[i], method + " " + std::to_string(i));
            if (report.thread == callers[t]) ++onCaller;
        }
        EXPECT_EQ(onCaller, 2) << "host thread " << t;
    }
    for (const std::string& path : paths) {
        EXPECT_EQ(calls(path, "DFind").size(), std::size_t(hostThreads)) << path;
        EXPECT_EQ(calls(path, "DSendBlink").size(), std::size_t(hostThreads / 2)) << path;
    }
}

// A run that lists the method while another thread unloads it either takes
// its use first (the unload is refused) or finds the entry gone and skips it.
TEST_F(DiscoveryTest, UnloadRacingARunNeverLeavesAHalfRemovedMethod) {
    for (int round = 0; round < 20; ++round) {
        const std::string name = "racer" + std::to_string(round);
        const std::string path = load("discovery_basic", name, pluginFile(name));
        std::atomic<bool> go{false};
        std::thread runner([&] {
            while (!go) std::this_thread::yield();
            manager->findAllDev(nullptr, nullptr, nullptr, 0);
        });
        go = true;
        const std::uint16_t unloaded = manager->unLoadPlugin(path.c_str());
        runner.join();

        const std::vector<std::string> filed = manager->getDiscoveryStore().enumDiscoverers();
        const bool stillFiled = std::find(filed.begin(), filed.end(), name) != filed.end();
        EXPECT_EQ(stillFiled, unloaded == 0) << name;
        // The fixture holds the library, so its log outlives the unload.
        EXPECT_EQ(calls(path, "DFind").size(), unloaded == 0 ? 1u : 0u) << name;
    }
}

}  // namespace
