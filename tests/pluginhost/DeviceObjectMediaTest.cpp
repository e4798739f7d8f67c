// Media routing of the device object: each frame a plug-in delivers goes by
// the stream mask to the host's callback and then to the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PluginFolder.h"
#include "encryption/MediaEntries.h"
#include "pluginhost/CNetCamera.h"
#include "pluginhost/DevInterfWrap.h"
#include "telvar/NetDevice.h"

namespace {

using testsupport::callLogOf;
using testsupport::ManagerTest;
using testsupport::PluginFolder;
using testsupport::pluginFunction;
using Telvar::AudioFrameInfo;
using Telvar::CNetCamera;
using Telvar::VideoFrameInfo;
using Word = Telvar::ArgWord;

enum class Kind { Video, Audio, MetaData, ImportVideo, ImportAudio, ImportMetaData };

// One frame as a host callback received it.
struct Delivery {
    Kind kind;
    INetworkCamera* device;
    const std::uint8_t* data;
    std::uint32_t length;
    std::vector<Word> values;
    const void* info;
    std::int32_t importId;

    bool operator==(const Delivery& o) const {
        return kind == o.kind && device == o.device && data == o.data && length == o.length &&
               values == o.values && info == o.info && importId == o.importId;
    }
};

std::vector<Delivery> deliveries;

// The host's callbacks answer nonzero: the trampolines must ignore it.
std::int32_t TELVAR_CALLBACK hostVideo(INetworkCamera* d, const std::uint8_t* data,
                                       std::uint32_t length, Word v1, Word v2, Word v3,
                                       VideoFrameInfo* info, Word v4, Word v5) {
    deliveries.push_back({Kind::Video, d, data, length, {v1, v2, v3, v4, v5}, info, 0});
    return 99;
}
std::int32_t TELVAR_CALLBACK hostAudio(INetworkCamera* d, const std::uint8_t* data,
                                       std::uint32_t length, Word v1, Word v2, Word v3,
                                       AudioFrameInfo* info, Word v4) {
    deliveries.push_back({Kind::Audio, d, data, length, {v1, v2, v3, v4}, info, 0});
    return 99;
}
std::int32_t TELVAR_CALLBACK hostMetaData(INetworkCamera* d, const std::uint8_t* data,
                                          std::uint32_t length, Word v1, Word v2, Word v3,
                                          Word v4, Word v5) {
    deliveries.push_back({Kind::MetaData, d, data, length, {v1, v2, v3, v4, v5}, nullptr, 0});
    return 99;
}
std::int32_t TELVAR_CALLBACK hostImportVideo(INetworkCamera* d, const std::uint8_t* data,
                                             std::uint32_t length, Word v1, Word v2, Word v3,
                                             VideoFrameInfo* info, Word v4, std::int32_t importId,
                                             Word v5) {
    deliveries.push_back({Kind::ImportVideo, d, data, length, {v1, v2, v3, v4, v5}, info, importId});
    return 99;
}
std::int32_t TELVAR_CALLBACK hostImportAudio(INetworkCamera* d, const std::uint8_t* data,
                                             std::uint32_t length, Word v1, Word v2, Word v3,
                                             AudioFrameInfo* info, std::int32_t importId,
                                             Word v4) {
    deliveries.push_back({Kind::ImportAudio, d, data, length, {v1, v2, v3, v4}, info, importId});
    return 99;
}
std::int32_t TELVAR_CALLBACK hostImportMetaData(INetworkCamera* d, const std::uint8_t* data,
                                                std::uint32_t length, Word v1, Word v2, Word v3,
                                                Word v4, std::int32_t importId, Word v5) {
    deliveries.push_back(
        {Kind::ImportMetaData, d, data, length, {v1, v2, v3, v4, v5}, nullptr, importId});
    return 99;
}

// The trampolines a plug-in received when the host registered its callbacks.
struct Trampolines {
    Telvar::VideoClbk video = nullptr;
    Telvar::AudioClbk audio = nullptr;
    Telvar::MetaDataClbk metaData = nullptr;
    Telvar::ImportVideoClbk importVideo = nullptr;
    Telvar::ImportAudioClbk importAudio = nullptr;
    Telvar::ImportMetaDataClbk importMetaData = nullptr;
    INetworkCamera* device = nullptr;
};

const std::uint8_t frameBytes[4] = {1, 2, 3, 4};
constexpr std::int32_t frameImportId = 42;

// Delivers one frame of a kind as a plug-in would.
Delivery deliver(const Trampolines& t, Kind kind, bool withData, bool encrypted) {
    static VideoFrameInfo videoInfo;
    static AudioFrameInfo audioInfo;
    videoInfo = {};
    audioInfo = {};
    if (encrypted) {
        videoInfo.words[Telvar::VideoFlagWord] = Telvar::FrameEncrypted;
        audioInfo.words[Telvar::AudioFlagWord] = Telvar::FrameEncrypted;
    }
    const std::uint8_t* data = withData ? frameBytes : nullptr;
    // Without data the video description must not be read: none is passed.
    VideoFrameInfo* video = withData || kind != Kind::Video ? &videoInfo : nullptr;
    std::int32_t answer = -7;
    Delivery sent{kind, t.device, data, 4, {11, 12, 13, 14, 15}, nullptr, 0};
    switch (kind) {
    case Kind::Video:
        sent.info = video;
        answer = t.video(t.device, data, 4, 11, 12, 13, video, 14, 15);
        break;
    case Kind::Audio:
        sent.values = {11, 12, 13, 14};
        sent.info = &audioInfo;
        answer = t.audio(t.device, data, 4, 11, 12, 13, &audioInfo, 14);
        break;
    case Kind::MetaData:
        answer = t.metaData(t.device, data, 4, 11, 12, 13, 14, 15);
        break;
    case Kind::ImportVideo:
        sent.info = &videoInfo;
        sent.importId = frameImportId;
        answer = t.importVideo(t.device, data, 4, 11, 12, 13, &videoInfo, 14, frameImportId, 15);
        break;
    case Kind::ImportAudio:
        sent.values = {11, 12, 13, 14};
        sent.info = &audioInfo;
        sent.importId = frameImportId;
        answer = t.importAudio(t.device, data, 4, 11, 12, 13, &audioInfo, frameImportId, 14);
        break;
    case Kind::ImportMetaData:
        sent.importId = frameImportId;
        answer = t.importMetaData(t.device, data, 4, 11, 12, 13, 14, frameImportId, 15);
        break;
    }
    EXPECT_EQ(answer, 0);
    return sent;
}

class DeviceMediaTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        ASSERT_EQ(Telvar::encEngineInstance.load(), nullptr) << "no engine in these tests";
        path = folder.add("dev_object");
        ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
        std::string model = "Model0";
        char address[] = "10.0.0.1";
        camera = manager->NDeviceCreate(1, "TestVendor", model.data(), "u", "p", 80, address);
        ASSERT_NE(camera, nullptr);
        deliveries.clear();
    }
    void TearDown() override {
        camera->Release();
        delete camera;
        ManagerTest::TearDown();
    }

    // Registers the host callbacks and reads back what the plug-in received.
    Trampolines registerAll() {
        callLogOf(path).clear();
        camera->SetMetaDataClbk(&hostMetaData, 1);
        static_cast<INetVideoChan*>(camera)->SetVideoClbk(&hostVideo, 2);
        static_cast<INetAudioDev*>(camera)->SetAudioClbk(&hostAudio, 3);
        static_cast<INetImportVideo*>(camera)->SetImportClbk(&hostImportVideo, &hostImportAudio,
                                                             &hostImportMetaData, 4, 5);
        Trampolines t;
        for (const auto& call : callLogOf(path).snapshot()) {
            if (call.name == "SetMetaDataClbk") {
                t.metaData = reinterpret_cast<Telvar::MetaDataClbk>(call.words[0]);
                t.device = reinterpret_cast<INetworkCamera*>(call.words[2]);
            } else if (call.name == "SetVideoClbk") {
                t.video = reinterpret_cast<Telvar::VideoClbk>(call.words[0]);
            } else if (call.name == "SetAudioClbk") {
                t.audio = reinterpret_cast<Telvar::AudioClbk>(call.words[0]);
            } else if (call.name == "SetImportClbk") {
                t.importVideo = reinterpret_cast<Telvar::ImportVideoClbk>(call.words[0]);
                t.importAudio = reinterpret_cast<Telvar::ImportAudioClbk>(call.words[1]);
                t.importMetaData = reinterpret_cast<Telvar::ImportMetaDataClbk>(call.words[2]);
            }
        }
        EXPECT_EQ(t.device, camera);
        return t;
    }

    PluginFolder folder;
    std::string path;
    INetworkCamera* camera = nullptr;
};

struct RouteCase {
    const char* what;
    Kind kind;
    std::uint32_t mask;  // 0xFFFFFFFF: the mask of a new device
    bool withData;
    bool encrypted;
    bool reachesHost;
};

constexpr std::uint32_t newDevice = 0xFFFFFFFF;

// No engine exists here, so the engine bits route nothing anywhere.
const RouteCase routeCases[] = {
    {"new device: video to the host", Kind::Video, newDevice, true, false, true},
    {"new device: audio to the host", Kind::Audio, newDevice, true, false, true},
    {"new device: metadata to the host", Kind::MetaData, newDevice, true, false, true},
    {"new device: imported video", Kind::ImportVideo, newDevice, true, false, true},
    {"new device: imported audio", Kind::ImportAudio, newDevice, true, false, true},
    {"new device: imported metadata", Kind::ImportMetaData, newDevice, true, false, true},
    {"video, mask 0", Kind::Video, 0, true, false, false},
    {"video, other kinds' bits only", Kind::Video, 0x606, true, false, false},
    {"video to the engine only, no engine", Kind::Video, 0x100, true, false, false},
    {"video, unknown bits ignored", Kind::Video, 0xFFFF0001, true, false, true},
    {"video without data bypasses mask 0", Kind::Video, 0, false, false, true},
    {"encrypted video bypasses to the host", Kind::Video, 0x100, true, true, true},
    {"encrypted video, mask 0", Kind::Video, 0, true, true, true},
    {"audio, mask 0", Kind::Audio, 0, true, false, false},
    {"audio to the engine only, no engine", Kind::Audio, 0x200, true, false, false},
    {"encrypted audio, engine bit only: nobody", Kind::Audio, 0x200, true, true, false},
    {"encrypted audio, host bit", Kind::Audio, 0x2, true, true, true},
    {"audio without data still by the mask", Kind::Audio, 0, false, false, false},
    {"metadata, mask 0", Kind::MetaData, 0, true, false, false},
    {"metadata to host and engine", Kind::MetaData, 0x404, true, false, true},
    {"metadata to the engine only, no engine", Kind::MetaData, 0x400, true, false, false},
    {"imported video, host bit", Kind::ImportVideo, 0x1, true, false, true},
    {"imported video, mask 0", Kind::ImportVideo, 0, true, false, false},
    {"imported video to the engine only", Kind::ImportVideo, 0x100, true, false, false},
    {"encrypted imported video, mask 0", Kind::ImportVideo, 0, true, true, true},
    {"imported video without data, mask 0", Kind::ImportVideo, 0, false, false, false},
    {"imported audio, host bit", Kind::ImportAudio, 0x2, true, false, true},
    {"imported audio, mask 0", Kind::ImportAudio, 0, true, false, false},
    {"encrypted imported audio, mask 0", Kind::ImportAudio, 0, true, true, true},
    {"imported metadata, host bit", Kind::ImportMetaData, 0x4, true, false, true},
    {"imported metadata, engine bit only", Kind::ImportMetaData, 0x400, true, false, false},
    // With an engine bit set the host's delivery takes the engine path; its
    // rules are the same.
    {"video to host and engine", Kind::Video, 0x101, true, false, true},
    {"video without data, engine bit only", Kind::Video, 0x100, false, false, true},
    {"audio to host and engine", Kind::Audio, 0x202, true, false, true},
    {"encrypted audio, host and engine bits", Kind::Audio, 0x202, true, true, true},
    {"imported video to host and engine", Kind::ImportVideo, 0x101, true, false, true},
    {"encrypted imported video, engine bit only", Kind::ImportVideo, 0x100, true, true, true},
    {"imported audio to host and engine", Kind::ImportAudio, 0x202, true, false, true},
    {"encrypted imported audio, engine bit only", Kind::ImportAudio, 0x200, true, true, true},
    {"imported metadata to host and engine", Kind::ImportMetaData, 0x404, true, false, true},
};

TEST_F(DeviceMediaTest, FramesReachTheHostByMaskAndBypassRules) {
    const Trampolines t = registerAll();
    for (const RouteCase& c : routeCases) {
        SCOPED_TRACE(c.what);
        if (c.mask != newDevice) camera->SetStreamMask(c.mask);
        deliveries.clear();
        const Delivery sent = deliver(t, c.kind, c.withData, c.encrypted);
        if (c.reachesHost) {
            ASSERT_EQ(deliveries.size(), 1u);
            EXPECT_TRUE(deliveries[0] == sent) << "arguments reach the host unchanged";
        } else {
            EXPECT_TRUE(deliveries.empty());
        }
        camera->SetStreamMask(Telvar::DefaultStreamMask);
    }
}

TEST_F(DeviceMediaTest, NullHostCallbacksAreSkipped) {
    Trampolines t = registerAll();
    static_cast<INetVideoChan*>(camera)->SetVideoClbk(nullptr, 0);
    static_cast<INetAudioDev*>(camera)->SetAudioClbk(nullptr, 0);
    camera->SetMetaDataClbk(nullptr, 0);
    static_cast<INetImportVideo*>(camera)->SetImportClbk(nullptr, nullptr, nullptr, 0, 0);
    camera->SetStreamMask(0x707);
    for (Kind kind : {Kind::Video, Kind::Audio, Kind::MetaData, Kind::ImportVideo,
                      Kind::ImportAudio, Kind::ImportMetaData}) {
        deliver(t, kind, true, false);
        deliver(t, kind, true, true);
    }
    deliver(t, Kind::Video, false, false);
    EXPECT_TRUE(deliveries.empty());
}

std::atomic<int> otherVideoFrames{0};
std::int32_t TELVAR_CALLBACK otherHostVideo(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                            Word, Word, Word, VideoFrameInfo*, Word, Word) {
    otherVideoFrames.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

TEST_F(DeviceMediaTest, RegisteringAgainReplacesTheHostCallback) {
    const Trampolines t = registerAll();
    otherVideoFrames = 0;
    static_cast<INetVideoChan*>(camera)->SetVideoClbk(&otherHostVideo, 9);
    deliver(t, Kind::Video, true, false);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(otherVideoFrames.load(), 1);
    EXPECT_EQ(callLogOf(path).snapshot().back().name, "SetVideoClbk");
}

// Plug-in entries that deliver a frame from inside the registration, as a
// plug-in whose media is already flowing may.
void deliverAtOnce(Telvar::VideoClbk cb, Word, INetworkCamera* dev, Telvar::DevHandle) {
    VideoFrameInfo info{};
    cb(dev, frameBytes, 4, 0, 0, 0, &info, 0, 0);
}
void deliverAtOnceAudio(Telvar::AudioClbk cb, Word, INetworkCamera* dev, Telvar::DevHandle) {
    AudioFrameInfo info{};
    cb(dev, frameBytes, 4, 0, 0, 0, &info, 0);
}
void deliverAtOnceMetaData(Telvar::MetaDataClbk cb, Word, INetworkCamera* dev, Telvar::DevHandle) {
    cb(dev, frameBytes, 4, 0, 0, 0, 0, 0);
}
void deliverAtOnceImport(Telvar::ImportVideoClbk video, Telvar::ImportAudioClbk audio,
                         Telvar::ImportMetaDataClbk metaData, Word, Word, INetworkCamera* dev,
                         Telvar::DevHandle) {
    VideoFrameInfo videoInfo{};
    AudioFrameInfo audioInfo{};
    video(dev, frameBytes, 4, 0, 0, 0, &videoInfo, 0, 1, 0);
    audio(dev, frameBytes, 4, 0, 0, 0, &audioInfo, 1, 0);
    metaData(dev, frameBytes, 4, 0, 0, 0, 0, 1, 0);
}

TEST(DeviceMediaRegistration, TheHostCallbackIsStoredBeforeThePluginLearnsTheTrampoline) {
    Telvar::DevInterfWrap table;
    table.setDefaults();
    table.SetVideoClbk = &deliverAtOnce;
    table.SetAudioClbk = &deliverAtOnceAudio;
    table.SetMetaDataClbk = &deliverAtOnceMetaData;
    table.SetImportClbk = &deliverAtOnceImport;
    CNetCamera camera(&table, nullptr, nullptr);
    deliveries.clear();
    camera.SetVideoClbk(&hostVideo, 0);
    camera.SetAudioClbk(&hostAudio, 0);
    camera.SetMetaDataClbk(&hostMetaData, 0);
    camera.SetImportClbk(&hostImportVideo, &hostImportAudio, &hostImportMetaData, 0, 0);
    std::vector<Kind> kinds;
    for (const Delivery& d : deliveries) kinds.push_back(d.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Video, Kind::Audio, Kind::MetaData,
                                        Kind::ImportVideo, Kind::ImportAudio,
                                        Kind::ImportMetaData}));
}

std::atomic<int> concurrentFrames{0};
std::int32_t TELVAR_CALLBACK countingVideo(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                           Word, Word, Word, VideoFrameInfo*, Word, Word) {
    concurrentFrames.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Setters and the mask change while a plug-in thread delivers frames.
TEST_F(DeviceMediaTest, MaskAndCallbacksMayChangeWhileMediaFlows) {
    const Trampolines t = registerAll();
    concurrentFrames = 0;
    constexpr int frames = 2000;
    std::thread media([&] {
        VideoFrameInfo info{};
        for (int i = 0; i < frames; ++i) t.video(t.device, frameBytes, 4, 0, 0, 0, &info, 0, 0);
    });
    for (int i = 0; i < 200; ++i) {
        camera->SetStreamMask(i % 2 == 0 ? 0x101 : 0x1);
        static_cast<INetVideoChan*>(camera)->SetVideoClbk(i % 3 == 0 ? nullptr : &countingVideo, 0);
    }
    media.join();
    EXPECT_LE(concurrentFrames.load(), frames);
}

}  // namespace
