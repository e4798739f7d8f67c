// Uses taken and given back on several threads while the plug-in is loaded
// and unloaded: no entry may be freed while in use.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "PluginFolder.h"
#include "telvar/NetDevice.h"

namespace {

using testsupport::ManagerTest;
using testsupport::PluginFolder;

class RegistryConcurrencyTest : public ManagerTest {};

TEST_F(RegistryConcurrencyTest, UsesRaceWithUnloading) {
    PluginFolder folder{"dev_three_models", "prot_basic"};
    const std::string device = folder.path(testsupport::pluginFile("dev_three_models"));
    const std::string protocol = folder.path(testsupport::pluginFile("prot_basic"));
    ASSERT_TRUE(manager->loadPlugin(device.c_str(), Telvar::LoadAll));
    const auto get = testsupport::pluginFunction<Telvar::ProtInterfWrap* (*)(const char*)>(
        device, "testGetProtocol");
    const auto release =
        testsupport::pluginFunction<void (*)(const char*)>(device, "testReleaseProtocol");

    std::atomic<bool> stop{false};
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&, t] {
            const std::string model = "Model" + std::to_string(t % 3);
            while (!stop) {
                char name[16];
                std::snprintf(name, sizeof name, "%s", model.c_str());
                char address[] = "10.0.0.1";
                if (INetworkCamera* camera =
                        manager->NDeviceCreate(1, "TestVendor", name, "u", "p", 80, address)) {
                    EXPECT_EQ(camera->GetId(), 0u);  // through the bound table
                    camera->Release();
                    delete camera;
                }
                if (Telvar::ProtInterfWrap* p = get("TestProtocol")) {
                    EXPECT_NE(p->PConnect, nullptr);
                    release("TestProtocol");
                }
                std::this_thread::yield();  // let the loader in: mutexes are not fair
            }
        });
    }
    for (int round = 0; round < 50; ++round) {
        manager->loadPlugin(protocol.c_str(), Telvar::LoadAll);
        manager->unLoadPlugin(protocol.c_str());
        manager->getDeviceStore().enumCameraModels();
    }
    stop = true;
    for (std::thread& user : users) user.join();
    EXPECT_EQ(manager->unLoadPlugin(protocol.c_str()), 1);
    EXPECT_EQ(manager->unLoadPlugin(device.c_str()), 1);
}

// A second protocol plug-in of the same name comes and goes while holders
// take the name, call through the table and give back: each give-back may be
// counted against the other plug-in's entry, and still no table may be freed
// or library unloaded under a holder.
TEST_F(RegistryConcurrencyTest, SameNameHoldersRaceWithTheLaterPlugin) {
    PluginFolder folder{"dev_basic", "prot_basic", "prot_same_name"};
    const std::string device = folder.path(testsupport::pluginFile("dev_basic"));
    const std::string first = folder.path(testsupport::pluginFile("prot_basic"));
    const std::string second = folder.path(testsupport::pluginFile("prot_same_name"));
    ASSERT_TRUE(manager->loadPlugin(device.c_str(), Telvar::LoadAll));
    ASSERT_TRUE(manager->loadPlugin(first.c_str(), Telvar::LoadAll));
    const auto get = testsupport::pluginFunction<Telvar::ProtInterfWrap* (*)(const char*)>(
        device, "testGetProtocol");
    const auto release =
        testsupport::pluginFunction<void (*)(const char*)>(device, "testReleaseProtocol");

    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::vector<std::thread> holders;
    for (int t = 0; t < 4; ++t) {
        holders.emplace_back([&] {
            while (!stop) {
                Telvar::ProtInterfWrap* table = get("TestProtocol");
                ASSERT_NE(table, nullptr);
                for (int call = 0; call < 50; ++call) table->PIsConnected();
                release("TestProtocol");
                ++passes;
                std::this_thread::yield();  // let the loader in: mutexes are not fair
            }
        });
    }
    // Each state lasts while the holders go round a few times, so that uses
    // taken before a load or an unload are given back after it.
    const auto letHoldersPass = [&] {
        const int from = passes;
        for (int spin = 0; passes - from < 8 && spin < 100000; ++spin) std::this_thread::yield();
    };
    for (int round = 0; round < 200; ++round) {
        if (manager->loadPlugin(second.c_str(), Telvar::LoadAll))
            testsupport::callLogOf(second).clear();
        testsupport::callLogOf(first).clear();  // the calls are logged: keep the logs short
        letHoldersPass();
        manager->unLoadPlugin(second.c_str());
        letHoldersPass();
    }
    stop = true;
    for (std::thread& holder : holders) holder.join();
    EXPECT_EQ(manager->unLoadPlugin(second.c_str()), 1);
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 1);
    EXPECT_FALSE(testsupport::moduleIsLoaded(second));
    EXPECT_FALSE(testsupport::moduleIsLoaded(first));
}

}  // namespace
