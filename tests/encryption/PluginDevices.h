// Device objects made by the test device plug-in through the manager, with
// the trampolines the plug-in received when the host registered its
// callbacks: tests drive them as the plug-in's media threads would.
#pragma once

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "PluginFolder.h"

namespace enctest {

struct PluginDevice {
    INetworkCamera* object = nullptr;  // as the plug-in received it
    Telvar::VideoClbk video = nullptr;
    Telvar::AudioClbk audio = nullptr;
    Telvar::MetaDataClbk metaData = nullptr;
    Telvar::ImportVideoClbk importVideo = nullptr;
    Telvar::ImportAudioClbk importAudio = nullptr;
    Telvar::ImportMetaDataClbk importMetaData = nullptr;
};

class PluginDeviceTest : public EngineTest {
protected:
    void SetUp() override;
    // The devices are released while the engine still exists and deleted
    // only once it is gone, since a pass may still deliver to them.
    void TearDown() override;

    // A new device object whose host callbacks are the recording ones, with
    // the trampolines the plug-in received for them.
    PluginDevice addDevice();
    // Destroys the manager, the engine first, while media may still flow.
    // The device objects, whose plug-in goes with the manager, can then only
    // be deleted.
    void destroyManager();

    testsupport::PluginFolder folder;
    std::string pluginPath;
    std::vector<INetworkCamera*> devices;
    bool managerGone = false;
};

}  // namespace enctest
