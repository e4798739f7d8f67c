// Shared set-up of the discovery tests: loading named copies of the test
// discovery plug-in, reading what it recorded, and a result callback.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PluginFolder.h"
#include "platform/platform.h"
#include "telvar/PluginMan.h"

namespace discoverytest {

// Plug-in-side test controls (see tests/plugins/discovery_plugin.cpp).
using SetDiscNameFn = void (*)(const char*);
using SetResultFn = void (*)(int);
using SetReportsFn = void (*)(std::uint32_t devices, int fromOwnThread);
using JoinReportersFn = void (*)();

// A text argument as the plug-in recorded it (a copy it keeps, or null).
inline const char* text(std::uintptr_t word) { return reinterpret_cast<const char*>(word); }

// One call of the result callback, copied during the call.
struct Report {
    std::thread::id thread;
    void* context;
    std::uint32_t interfaceAddr;
    std::vector<std::string> deviceNames;
};

// The context handed with `receive`: collects every report.
struct Reports {
    std::mutex lock;
    std::vector<Report> list;

    static int TELVAR_CALLBACK receive(Telvar::DeviceDesc* devices, std::uint32_t count,
                                       void* context, std::uint32_t interfaceAddr) {
        auto* self = static_cast<Reports*>(context);
        Report report{std::this_thread::get_id(), context, interfaceAddr, {}};
        for (std::uint32_t i = 0; i < count; ++i) report.deviceNames.push_back(devices[i].DeviceName);
        std::lock_guard<std::mutex> guard(self->lock);
        self->list.push_back(std::move(report));
        return 0;
    }
    std::vector<Report> snapshot() {
        std::lock_guard<std::mutex> guard(lock);
        return list;
    }
};

class DiscoveryTest : public testsupport::ManagerTest {
protected:
    // The manager goes first, so that the "DRelease" calls it makes are still
    // in the logs of the libraries the fixture holds.
    void TearDown() override {
        ManagerTest::TearDown();
        for (void* module : held) Telvar::platform::freeModule(module);
    }

    // Copies `variant` in (under `fileName`, default its own), holds the
    // library past the manager, sets the name its "GetDiscName" reports
    // (unless empty) and loads it. Answers the path.
    std::string load(const std::string& variant, const std::string& name = "",
                     const std::string& fileName = "") {
        const std::string path = folder.add(variant, fileName);
        void* module = Telvar::platform::loadModule(path);
        if (module == nullptr) throw std::runtime_error("cannot load " + path);
        held.push_back(module);
        if (!name.empty()) control<SetDiscNameFn>(path, "testSetDiscName")(name.c_str());
        EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll)) << path;
        return path;
    }

    template <typename Fn>
    static Fn control(const std::string& path, const char* name) {
        const Fn fn = testsupport::pluginFunction<Fn>(path, name);
        if (fn == nullptr) throw std::runtime_error(std::string("no ") + name + " in " + path);
        return fn;
    }

    // The plug-in's calls of one entry, in order.
    static std::vector<testplugin::CallRecord> calls(const std::string& path, const char* entry) {
        std::vector<testplugin::CallRecord> found;
        for (const testplugin::CallRecord& call : testsupport::callLogOf(path).snapshot())
            if (call.name == entry) found.push_back(call);
        return found;
    }

    testsupport::PluginFolder folder;
    std::vector<void*> held;
};

}  // namespace discoverytest
