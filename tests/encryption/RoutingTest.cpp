// Media routing of real device objects while an engine exists: what the host
// callbacks receive raw, what the engine takes and what it delivers back.
#include "PluginDevices.h"

namespace {

using enctest::Delivery;
using enctest::deliveries;
using enctest::frameOf;
using enctest::PluginDevice;
using enctest::Route;
using Telvar::ArgWord;
namespace Fmt = Telvar::EncFormat;

constexpr std::int32_t frameImportId = 42;

struct RoutingCase {
    const char* name;
    Route trampoline;  // the trampoline the plug-in hands the frame to
    std::uint32_t mask;
    bool markedEncrypted;   // FrameEncrypted in the frame's description
    bool nullHostCallback;  // the host registered a null callback for the kind
    bool rawToHost;
    bool recordToHost;
    bool toEngine;
};

// The arguments a host callback of the trampoline's kind receives after the
// length, the description left out: for the raw frame, and for its record.
std::vector<ArgWord> rawArguments(Route route) {
    switch (route) {
        case Route::Video:
        case Route::MetaData:
            return {11, 12, 13, 14, 15};
        case Route::ImportVideo:
        case Route::ImportMetaData:
            return {11, 12, 13, 14, frameImportId, 15};
        case Route::Audio:
            return {11, 12, 13, 14};
        case Route::ImportAudio:
            return {11, 12, 13, frameImportId, 14};
    }
    return {};
}

std::vector<ArgWord> recordArguments(Route route) {
    std::vector<ArgWord> args = rawArguments(route);
    // A video record's fourth argument is 0.
    if (route == Route::Video || route == Route::ImportVideo) args[0] = 0;
    return args;
}

bool isVideo(Route route) { return route == Route::Video || route == Route::ImportVideo; }
bool isAudio(Route route) { return route == Route::Audio || route == Route::ImportAudio; }

// Hands `frame` to the device's trampoline of that kind, as its plug-in does.
void deliver(const PluginDevice& device, Route trampoline, const std::vector<std::uint8_t>& frame,
             bool markedEncrypted) {
    Telvar::VideoFrameInfo video{};
    Telvar::AudioFrameInfo audio{};
    if (markedEncrypted) {
        video.words[Telvar::VideoFlagWord] = Telvar::FrameEncrypted;
        audio.words[Telvar::AudioFlagWord] = Telvar::FrameEncrypted;
    }
    const std::uint8_t* data = frame.data();
    const auto length = static_cast<std::uint32_t>(frame.size());
    INetworkCamera* object = device.object;
    std::int32_t answer = -7;
    switch (trampoline) {
        case Route::Video:
            answer = device.video(object, data, length, 11, 12, 13, &video, 14, 15);
            break;
        case Route::ImportVideo:
            answer = device.importVideo(object, data, length, 11, 12, 13, &video, 14,
                                        frameImportId, 15);
            break;
        case Route::Audio:
            answer = device.audio(object, data, length, 11, 12, 13, &audio, 14);
            break;
        case Route::ImportAudio:
            answer =
                device.importAudio(object, data, length, 11, 12, 13, &audio, frameImportId, 14);
            break;
        case Route::MetaData:
            answer = device.metaData(object, data, length, 11, 12, 13, 14, 15);
            break;
        case Route::ImportMetaData:
            answer = device.importMetaData(object, data, length, 11, 12, 13, 14, frameImportId, 15);
            break;
    }
    EXPECT_EQ(answer, 0);
}

void registerNullCallback(INetworkCamera* object, Route route) {
    switch (route) {
        case Route::Video:
            static_cast<INetVideoChan*>(object)->SetVideoClbk(nullptr, 0);
            break;
        case Route::Audio:
            static_cast<INetAudioDev*>(object)->SetAudioClbk(nullptr, 0);
            break;
        case Route::MetaData:
            object->SetMetaDataClbk(nullptr, 0);
            break;
        case Route::ImportVideo:
        case Route::ImportAudio:
        case Route::ImportMetaData:
            static_cast<INetImportVideo*>(object)->SetImportClbk(nullptr, nullptr, nullptr, 0, 0);
            break;
    }
}

class RoutingTest : public enctest::PluginDeviceTest,
                    public ::testing::WithParamInterface<RoutingCase> {};

// The frame goes to device A; then a metadata frame goes to the engine from
// device B. Records come out in append order, so once B's record is there
// everything the engine took of A's frame has been delivered, and B's
// blockIndex tells whether A's record took its place in the key stream before
// it (which shows the engine took the frame even when nobody receives the
// record).
TEST_P(RoutingTest, RoutesTheFrameByMaskBypassAndEngine) {
    const RoutingCase& c = GetParam();
    startEngine(64, {0}, 5);
    const PluginDevice a = addDevice();
    const PluginDevice b = addDevice();
    ASSERT_NE(a.object, nullptr);
    ASSERT_NE(b.object, nullptr);
    a.object->SetStreamMask(c.mask);
    b.object->SetStreamMask(Telvar::StreamMetaDataToEngine);
    if (c.nullHostCallback) registerNullCallback(a.object, c.trampoline);

    const std::vector<std::uint8_t> frame = frameOf(100, 1);
    deliver(a, c.trampoline, frame, c.markedEncrypted);
    deliver(b, Route::MetaData, frameOf(50, 2), false);
    ASSERT_TRUE(deliveries().waitForDevice(b.object));

    const std::vector<Delivery> all = deliveries().snapshot();
    std::vector<Delivery> toA;
    for (const Delivery& delivery : all)
        if (delivery.device == a.object) toA.push_back(delivery);
    ASSERT_EQ(all.size(), toA.size() + 1);
    ASSERT_EQ(all.back().device, b.object);

    const std::size_t keyHeader = Fmt::keyHeaderLength(Fmt::keyPackageLength(1));
    const std::size_t before =
        c.toEngine ? keyHeader + ((frame.size() + 15) & ~std::size_t{15}) : 0;
    EXPECT_EQ(view(all.back()).blockIndex, (before + keyHeader) / Fmt::counterBlockLength);

    ASSERT_EQ(toA.size(), std::size_t{c.rawToHost} + std::size_t{c.recordToHost});
    std::size_t next = 0;
    if (c.rawToHost) {
        // The host first, with the frame itself.
        const Delivery& raw = toA[next++];
        EXPECT_EQ(raw.route, c.trampoline);
        EXPECT_EQ(raw.address, frame.data());
        EXPECT_EQ(raw.args, rawArguments(c.trampoline));
    }
    if (c.recordToHost) {
        const Delivery& record = toA[next];
        EXPECT_EQ(record.route, c.trampoline);
        EXPECT_NE(record.address, frame.data());
        EXPECT_EQ(record.args, recordArguments(c.trampoline));
        if (isVideo(c.trampoline)) {
            EXPECT_EQ(record.video.words[Telvar::VideoFlagWord], Telvar::FrameEncrypted);
        }
        if (isAudio(c.trampoline)) {
            EXPECT_EQ(record.audio.words[Telvar::AudioFlagWord], Telvar::FrameEncrypted);
        }
        EXPECT_EQ(openAll({record})[0], frame);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingTest,
    ::testing::Values(
        // name, trampoline, mask, marked encrypted, null host callback,
        // raw to the host, record to the host, taken by the engine
        RoutingCase{"LiveVideoToTheEngineOnly", Route::Video, 0x100, false, false, false, true,
                    true},
        RoutingCase{"LiveVideoToHostAndEngine", Route::Video, 0x101, false, false, true, true,
                    true},
        RoutingCase{"MetaDataToTheHostFirstThenTheEngine", Route::MetaData, 0x404, false, false,
                    true, true, true},
        RoutingCase{"LiveAudioToHostAndEngine", Route::Audio, 0x202, false, false, true, true,
                    true},
        RoutingCase{"EncryptedLiveVideoToTheHostNeverTheEngine", Route::Video, 0x100, true,
                    false, true, false, false},
        RoutingCase{"EncryptedLiveAudioWithEngineBitOnlyReachesNobody", Route::Audio, 0x200,
                    true, false, false, false, false},
        RoutingCase{"NullVideoCallbackLeavesTheEngineOnly", Route::Video, 0x101, false, true,
                    false, false, true},
        RoutingCase{"NullAudioCallbackLeavesTheEngineOnly", Route::Audio, 0x202, false, true,
                    false, false, true},
        RoutingCase{"NullMetaDataCallbackLeavesTheEngineOnly", Route::MetaData, 0x404, false,
                    true, false, false, true},
        RoutingCase{"NullImportCallbacksLeaveTheEngineOnly", Route::ImportVideo, 0x101, false,
                    true, false, false, true},
        RoutingCase{"ImportedVideoKeepsItsImportId", Route::ImportVideo, 0x100, false, false,
                    false, true, true},
        RoutingCase{"ImportedAudioKeepsItsImportId", Route::ImportAudio, 0x200, false, false,
                    false, true, true},
        RoutingCase{"ImportedMetaDataKeepsItsImportId", Route::ImportMetaData, 0x400, false,
                    false, false, true, true},
        RoutingCase{"EncryptedImportedVideoToTheHostNeverTheEngine", Route::ImportVideo, 0x100,
                    true, false, true, false, false},
        RoutingCase{"EncryptedImportedAudioToTheHostNeverTheEngine", Route::ImportAudio, 0x200,
                    true, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
