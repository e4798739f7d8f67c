// Shared set-up of the firmware-upgrade tests: a manager with the upgrade
// test plug-ins, a system clock set by the test, and the two commands run
// with a payload.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PluginFolder.h"
#include "platform/platform.h"
#include "telvar/PluginMan.h"
#include "upgrade_device_plugin.h"

namespace upgradetest {

using Params = Telvar::PluginMan::RequestParams;

struct Reply {
    int result = 0;
    int status = 0;
    std::string body;
    std::string contentType;
};

constexpr const char* json = "application/json";
constexpr std::uint64_t secondUnits = 10000000;  // 100 ns units in a second

// `params` with `name` set to `value` (replaced in place, else appended), or
// removed when `value` is null.
inline Params with(Params params, const std::string& name, const char* value) {
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it->first != name) continue;
        if (value == nullptr)
            params.erase(it);
        else
            it->second = value;
        return params;
    }
    if (value != nullptr) params.emplace_back(name, value);
    return params;
}

// A "Brevant" camera upgrade of 300 bytes in chunks of 100.
inline Params startParams(const char* ip = "10.0.0.5") {
    return {{"brand", "Brevant"}, {"model", "M-100"},    {"username", "admin"},
            {"password", "pw"},   {"IP", ip},           {"port", "80"},
            {"filesize", "300"},  {"chunkSize", "100"}};
}

inline Params chunkParams(int guid, int number, const char* finalChunk = "false") {
    return {{"upgradeGuid", std::to_string(guid)},
            {"chunkSize", "100"},
            {"chunkNumber", std::to_string(number)},
            {"finalChunk", finalChunk}};
}

inline std::string guidBody(int guid) {
    return "{\"upgradeGuid\":\"" + std::to_string(guid) + "\"}";
}
inline std::string errorBody(const char* error) {
    return std::string("{\"error\":\"") + error + "\"}";
}

// The reply of a command run on another thread. One that still waits after
// ten seconds fails the test and ends the process, rather than hanging it.
inline Reply replyWithin(std::future<Reply>& pending, const char* what) {
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << what << " still waits for its report";
        std::fprintf(stderr, "%s still waits for its report: ending the test run\n", what);
        std::fflush(stderr);
        std::abort();
    }
    return pending.get();
}

// The system clock the idle sweep reads.
class FakeFileClock {
public:
    FakeFileClock() { Telvar::platform::setClocksForTesting(&read, nullptr); }
    FakeFileClock(const FakeFileClock&) = delete;
    FakeFileClock& operator=(const FakeFileClock&) = delete;
    ~FakeFileClock() { Telvar::platform::setClocksForTesting(nullptr, nullptr); }
    void advanceSeconds(std::int64_t seconds) {
        now += static_cast<std::uint64_t>(seconds * static_cast<std::int64_t>(secondUnits));
    }

private:
    static std::uint64_t read() { return now.load(); }
    static inline std::atomic<std::uint64_t> now{133500000000000000ULL};
};

// One upgrade test plug-in loaded from the test's folder, driven through its
// hooks.
class UpgradePlugin {
public:
    UpgradePlugin() = default;
    explicit UpgradePlugin(std::string path) : path(std::move(path)) {}

    void plan(int status, ReportMode mode = ReportAtOnce, int reports = 1) const {
        hook<PlanFn>("testUpgradePlan")(status, mode, reports);
    }
    void reportOnQuit(int status) const { hook<IntFn>("testUpgradeReportOnQuit")(status); }
    bool awaitHeld(int count) const { return hook<AwaitFn>("testUpgradeAwaitHeld")(count) != 0; }
    void release(int count = 1) const { hook<IntFn>("testUpgradeRelease")(count); }
    void join() const { hook<VoidFn>("testUpgradeJoin")(); }
    int quits() const { return hook<CountFn>("testUpgradeQuits")(); }
    int callsAfterQuit() const { return hook<CountFn>("testUpgradeCallsAfterQuit")(); }
    int callsFromReports() const { return hook<CountFn>("testUpgradeCallsFromReports")(); }
    void reportOnUnload(int status) const { hook<IntFn>("testUpgradeReportOnUnload")(status); }
    void reportNow(int status) const { hook<IntFn>("testUpgradeReportNow")(status); }
    void keepFirstCallback(bool keep) const {
        hook<IntFn>("testUpgradeKeepFirstCallback")(keep ? 1 : 0);
    }
    bool awaitReported(int count) const {
        return hook<AwaitFn>("testUpgradeAwaitReported")(count) != 0;
    }

    std::vector<DeviceRecord> devices() const {
        std::vector<DeviceRecord> found;
        DeviceRecord record{};
        while (hook<DeviceFn>("testUpgradeDevice")(static_cast<int>(found.size()), &record) != 0)
            found.push_back(record);
        return found;
    }
    std::vector<ChunkRecord> chunks() const {
        std::vector<ChunkRecord> found;
        ChunkRecord record{};
        while (hook<ChunkFn>("testUpgradeChunk")(static_cast<int>(found.size()), &record) != 0)
            found.push_back(record);
        return found;
    }

private:
    template <typename Fn>
    Fn hook(const char* name) const {
        const Fn fn = testsupport::pluginFunction<Fn>(path, name);
        if (fn == nullptr) throw std::runtime_error(std::string("no ") + name + " in " + path);
        return fn;
    }

    std::string path;
};

class UpgradeTest : public testsupport::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        vontral = UpgradePlugin(load("upgrade_vontral"));
        other = UpgradePlugin(load("upgrade_other"));
    }
    // Every report has come before the plug-ins go with the manager.
    void TearDown() override {
        if (!unloaded) {
            vontral.join();
            other.join();
        }
        ManagerTest::TearDown();
    }

    // Destroys the manager now, which unloads the plug-ins: their hooks are
    // gone afterwards. Their report threads have ended first: a plug-in
    // cannot wait for a thread as it is unloaded, since on Windows its static
    // destructors run under the loader's lock, which an ending thread needs.
    void freeManager() {
        vontral.join();
        other.join();
        unloaded = true;
        Telvar::PluginMan::free_instance();
        manager = nullptr;
    }

    std::string load(const std::string& variant) {
        const std::string path = folder.add(variant);
        EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll)) << path;
        return path;
    }

    Reply run(const char* command, const Params& params, const std::uint8_t* payload,
              int payloadSize) {
        char body[512] = "untouched";
        char contentType[64] = "untouched";
        Reply reply;
        reply.result =
            manager->DeplClientCommand(command, params, payload, payloadSize, body, sizeof body,
                                       contentType, sizeof contentType, &reply.status, nullptr, 0);
        reply.body = body;
        reply.contentType = contentType;
        return reply;
    }
    Reply run(const char* command, const Params& params, const std::string& payload) {
        return run(command, params, reinterpret_cast<const std::uint8_t*>(payload.data()),
                   static_cast<int>(payload.size()));
    }
    Reply start(const Params& params, const std::string& payload = "chunk-0") {
        return run("UpgradeStart", params, payload);
    }
    Reply chunk(const Params& params, const std::string& payload = "chunk-n") {
        return run("UpgradeChunk", params, payload);
    }
    // A session that took its first chunk, as a tool sees it.
    int startSession(const char* ip = "10.0.0.5") {
        const Reply reply = start(startParams(ip));
        EXPECT_EQ(reply.status, 200) << reply.body;
        const std::string prefix = "{\"upgradeGuid\":\"";
        if (reply.body.compare(0, prefix.size(), prefix) != 0) return 0;
        return std::stoi(reply.body.substr(prefix.size()));
    }

    FakeFileClock clock;
    testsupport::PluginFolder folder;
    UpgradePlugin vontral;
    UpgradePlugin other;
    bool unloaded = false;
};

}  // namespace upgradetest
