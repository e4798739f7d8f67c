// The plug-in's device objects and the trampolines read from its call log.
#include "PluginDevices.h"

namespace enctest {

// The fixture loads a test plug-in into the manager that EngineTest set up, and addDevice creates
// devices through it. Registering the recording callbacks makes the host call the plug-in's
// setters, whose arguments land in the call log as plain words. addDevice casts those words back
// to function pointers, which tests then call as the plug-in would.
void PluginDeviceTest::SetUp() {
    EngineTest::SetUp();
    pluginPath = folder.add("dev_object");
    ASSERT_TRUE(manager->loadPlugin(pluginPath.c_str(), Telvar::LoadAll));
}

void PluginDeviceTest::TearDown() {
    if (!managerGone)
        for (INetworkCamera* device : devices) device->Release();
    EngineTest::TearDown();
    for (INetworkCamera* device : devices) delete device;
}

void PluginDeviceTest::destroyManager() {
    Telvar::PluginMan::free_instance();
    managerGone = true;
}

PluginDevice PluginDeviceTest::addDevice() {
    std::string model = "Model0";
    char address[] = "10.0.0.1";
    INetworkCamera* object = manager->NDeviceCreate(static_cast<std::uint32_t>(devices.size()),
                                                    "TestVendor", model.data(), "u", "p", 80,
                                                    address);
    EXPECT_NE(object, nullptr);
    // EXPECT_NE records the failure but does not return, so an empty PluginDevice goes back and
    // callers can test its `object`.
    if (object == nullptr) return {};
    devices.push_back(object);

    testplugin::CallLog& log = testsupport::callLogOf(pluginPath);
    // Cleared just before registering, so that calls logged for earlier devices cannot supply this
    // device's trampolines.
    log.clear();
    registerRecorders(*object);
    PluginDevice device;
    for (const testplugin::CallRecord& call : log.snapshot()) {
        if (call.name == "SetMetaDataClbk") {
            device.metaData = reinterpret_cast<Telvar::MetaDataClbk>(call.words[0]);
            device.object = reinterpret_cast<INetworkCamera*>(call.words[2]);
        } else if (call.name == "SetVideoClbk") {
            device.video = reinterpret_cast<Telvar::VideoClbk>(call.words[0]);
        } else if (call.name == "SetAudioClbk") {
            device.audio = reinterpret_cast<Telvar::AudioClbk>(call.words[0]);
        } else if (call.name == "SetImportClbk") {
            device.importVideo = reinterpret_cast<Telvar::ImportVideoClbk>(call.words[0]);
            device.importAudio = reinterpret_cast<Telvar::ImportAudioClbk>(call.words[1]);
            device.importMetaData = reinterpret_cast<Telvar::ImportMetaDataClbk>(call.words[2]);
        }
    }
    // The pointer the plug-in was given at registration must be the one NDeviceCreate returned.
    EXPECT_EQ(device.object, object);
    return device;
}

}  // namespace enctest
