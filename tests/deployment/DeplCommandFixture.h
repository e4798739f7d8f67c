// A manager with the deployment test plug-ins loaded, and requests built from
// name/value lists.
#pragma once

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <utility>
#include <vector>

#include "DeploymentFixture.h"
#include "PluginFolder.h"

namespace deploytest {

using Members = std::vector<std::pair<std::string, std::string>>;

// A JSON object of string members, in order.
inline std::string request(const Members& members) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : members) {
        writer.Key(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return buffer.GetString();
}

// `members` with `name` set to `value` (replaced in place, else appended), or
// removed when `value` is null.
inline Members with(Members members, const std::string& name, const char* value) {
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it->first != name) continue;
        if (value == nullptr)
            members.erase(it);
        else
            it->second = value;
        return members;
    }
    if (value != nullptr) members.emplace_back(name, value);
    return members;
}

using SetReportsFn = void (*)(const Telvar::DeviceDesc*, std::uint32_t, int);
using SetIntFn = void (*)(int);
using SetDeviceResultFn = void (*)(const char*, std::uintptr_t);

class DeplCommandTest : public testsupport::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        discovery = load("depl_discovery");
        otherDiscovery = load("depl_discovery_other");
        device = load("depl_device");
    }

    std::string load(const std::string& variant) {
        const std::string path = folder.add(variant);
        EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll)) << path;
        return path;
    }

    template <typename Fn>
    static Fn control(const std::string& path, const char* name) {
        const Fn fn = testsupport::pluginFunction<Fn>(path, name);
        if (fn == nullptr) throw std::runtime_error(std::string("no ") + name + " in " + path);
        return fn;
    }

    void setReports(const std::string& path, const std::vector<Telvar::DeviceDesc>& devices,
                    int threads = 0) {
        control<SetReportsFn>(path, "testSetReports")(
            devices.data(), static_cast<std::uint32_t>(devices.size()), threads);
    }

    static std::vector<testplugin::CallRecord> calls(const std::string& path, const char* entry) {
        std::vector<testplugin::CallRecord> found;
        for (const testplugin::CallRecord& call : testsupport::callLogOf(path).snapshot())
            if (call.name == entry) found.push_back(call);
        return found;
    }

    Reply scan(const char* interfaceText, int bodySize = 65536) {
        return run(*manager, "Scan", request({{"interface", interfaceText}}), bodySize);
    }

    FakeClock clock;
    testsupport::PluginFolder folder;
    std::string discovery;
    std::string otherDiscovery;
    std::string device;
};

inline const char* text(std::uintptr_t word) { return reinterpret_cast<const char*>(word); }

}  // namespace deploytest
