// Uses taken and given back on several threads while the plug-in is loaded
// and unloaded: no entry may be freed while in use.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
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

}  // namespace
