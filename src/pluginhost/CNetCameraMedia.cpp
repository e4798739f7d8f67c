// The device object's media trampolines: every frame a plug-in delivers is
// routed by one read of the stream mask, to the host first, then to the
// engine. This is the path of every frame: no allocation, lock or copy.
//
// Each trampoline branches on its engine bit first. Without it, the frame
// only goes to the host: one call and nothing kept across it. With it, an
// out-of-line function does the host's delivery and the engine hand-off, so
// the registers and arguments the hand-off needs after the host's call are
// saved on that path alone.
//
// Each trampoline starts a 64-byte line, so that its host-only path (about
// 60 bytes on x86-64) is fetched as one line rather than straddling two;
// measured by bench/trampoline_bench.
//
// The trampolines are noexcept: a host callback that throws ends the process
// there, instead of unwinding through the plug-in's frames.
#include "encryption/MediaEntries.h"
#include "pluginhost/CNetCamera.h"

namespace Telvar {

namespace {

constexpr std::int32_t liveImportId = -1;

bool encrypted(const VideoFrameInfo* info) {
    return (info->words[VideoFlagWord] & FrameEncrypted) != 0;
}
bool encrypted(const AudioFrameInfo* info) {
    return (info->words[AudioFlagWord] & FrameEncrypted) != 0;
}

// Tested per frame, after the host's callback has returned.
bool engineExists() { return encEngineInstance.load(std::memory_order_acquire) != nullptr; }

template <typename Callback>
Callback hostCallback(const std::atomic<Callback>& field) {
    return field.load(std::memory_order_relaxed);
}

std::uint32_t streamMaskOf(INetworkCamera* device) {
    return CNetCamera::of(device)->streamMask.load(std::memory_order_relaxed);
}

// --- the engine paths, given the mask the trampoline read ----------------------

[[gnu::noinline]] void videoWithEngine(std::uint32_t mask, INetworkCamera* device,
                                       const std::uint8_t* data, std::uint32_t length, ArgWord v1,
                                       ArgWord v2, ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                       ArgWord v5) noexcept {
    // A frame without data, or one already encrypted, is the host's alone;
    // without data the description is not looked at.
    const bool bypass = data == nullptr || encrypted(info);
    if (bypass || (mask & StreamVideoToHost) != 0)
        if (VideoClbk callback = hostCallback(CNetCamera::of(device)->videoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, v5);
    if (!bypass && engineExists())
        EncPushVideo(device, data, length, v1, v2, v3, info, v4, liveImportId, v5);
}

[[gnu::noinline]] void audioWithEngine(std::uint32_t mask, INetworkCamera* device,
                                       const std::uint8_t* data, std::uint32_t length, ArgWord v1,
                                       ArgWord v2, ArgWord v3, AudioFrameInfo* info,
                                       ArgWord v4) noexcept {
    // Encrypted audio goes to the host only, and only by the host bit.
    const bool bypass = encrypted(info);
    if ((mask & StreamAudioToHost) != 0)
        if (AudioClbk callback = hostCallback(CNetCamera::of(device)->audioClbk))
            callback(device, data, length, v1, v2, v3, info, v4);
    if (!bypass && engineExists())
        EncPushAudio(device, data, length, v1, v2, v3, info, liveImportId, v4);
}

[[gnu::noinline]] void metaDataWithEngine(std::uint32_t mask, INetworkCamera* device,
                                          const std::uint8_t* data, std::uint32_t length,
                                          ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                                          ArgWord v5) noexcept {
    if ((mask & StreamMetaDataToHost) != 0)
        if (MetaDataClbk callback = hostCallback(CNetCamera::of(device)->metaDataClbk))
            callback(device, data, length, v1, v2, v3, v4, v5);
    if (engineExists())
        EncPushMetaData(device, data, length, v1, v2, v3, v4, liveImportId, v5);
}

[[gnu::noinline]] void importVideoWithEngine(std::uint32_t mask, INetworkCamera* device,
                                             const std::uint8_t* data, std::uint32_t length,
                                             ArgWord v1, ArgWord v2, ArgWord v3,
                                             VideoFrameInfo* info, ArgWord v4,
                                             std::int32_t importId, ArgWord v5) noexcept {
    const bool bypass = encrypted(info);
    if (bypass || (mask & StreamVideoToHost) != 0)
        if (ImportVideoClbk callback = hostCallback(CNetCamera::of(device)->importVideoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, importId, v5);
    if (!bypass && engineExists())
        EncPushVideo(device, data, length, v1, v2, v3, info, v4, importId, v5);
}

[[gnu::noinline]] void importAudioWithEngine(std::uint32_t mask, INetworkCamera* device,
                                             const std::uint8_t* data, std::uint32_t length,
                                             ArgWord v1, ArgWord v2, ArgWord v3,
                                             AudioFrameInfo* info, std::int32_t importId,
                                             ArgWord v4) noexcept {
    const bool bypass = encrypted(info);
    if (bypass || (mask & StreamAudioToHost) != 0)
        if (ImportAudioClbk callback = hostCallback(CNetCamera::of(device)->importAudioClbk))
            callback(device, data, length, v1, v2, v3, info, importId, v4);
    if (!bypass && engineExists())
        EncPushAudio(device, data, length, v1, v2, v3, info, importId, v4);
}

[[gnu::noinline]] void importMetaDataWithEngine(std::uint32_t mask, INetworkCamera* device,
                                                const std::uint8_t* data, std::uint32_t length,
                                                ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                                                std::int32_t importId, ArgWord v5) noexcept {
    if ((mask & StreamMetaDataToHost) != 0)
        if (ImportMetaDataClbk callback =
                hostCallback(CNetCamera::of(device)->importMetaDataClbk))
            callback(device, data, length, v1, v2, v3, v4, importId, v5);
    if (engineExists())
        EncPushMetaData(device, data, length, v1, v2, v3, v4, importId, v5);
}

}  // namespace

// --- the trampolines ------------------------------------------------------------

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK CNetCamera::onVideo(INetworkCamera* device, const std::uint8_t* data,
                                                 std::uint32_t length, ArgWord v1, ArgWord v2,
                                                 ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                                 ArgWord v5) noexcept {
    const std::uint32_t mask = streamMaskOf(device);
    if ((mask & StreamVideoToEngine) != 0) {
        videoWithEngine(mask, device, data, length, v1, v2, v3, info, v4, v5);
        return 0;
    }
    // Data is tested first: without it the description is not looked at.
    if (data == nullptr || (mask & StreamVideoToHost) != 0 || encrypted(info))
        if (VideoClbk callback = hostCallback(of(device)->videoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, v5);
    return 0;
}
static_assert(noexcept(CNetCamera::onVideo(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0)));

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK CNetCamera::onAudio(INetworkCamera* device, const std::uint8_t* data,
                                                 std::uint32_t length, ArgWord v1, ArgWord v2,
                                                 ArgWord v3, AudioFrameInfo* info,
                                                 ArgWord v4) noexcept {
    const std::uint32_t mask = streamMaskOf(device);
    if ((mask & StreamAudioToEngine) != 0) {
        audioWithEngine(mask, device, data, length, v1, v2, v3, info, v4);
        return 0;
    }
    // Encrypted or not, audio reaches the host by the host bit alone.
    if ((mask & StreamAudioToHost) != 0)
        if (AudioClbk callback = hostCallback(of(device)->audioClbk))
            callback(device, data, length, v1, v2, v3, info, v4);
    return 0;
}
static_assert(noexcept(CNetCamera::onAudio(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0)));

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK CNetCamera::onMetaData(INetworkCamera* device,
                                                    const std::uint8_t* data, std::uint32_t length,
                                                    ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                                                    ArgWord v5) noexcept {
    const std::uint32_t mask = streamMaskOf(device);
    if ((mask & StreamMetaDataToEngine) != 0) {
        metaDataWithEngine(mask, device, data, length, v1, v2, v3, v4, v5);
        return 0;
    }
    if ((mask & StreamMetaDataToHost) != 0)
        if (MetaDataClbk callback = hostCallback(of(device)->metaDataClbk))
            callback(device, data, length, v1, v2, v3, v4, v5);
    return 0;
}
static_assert(noexcept(CNetCamera::onMetaData(nullptr, nullptr, 0, 0, 0, 0, 0, 0)));

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK CNetCamera::onImportVideo(INetworkCamera* device,
                                                       const std::uint8_t* data,
                                                       std::uint32_t length, ArgWord v1,
                                                       ArgWord v2, ArgWord v3,
                                                       VideoFrameInfo* info, ArgWord v4,
                                                       std::int32_t importId,
                                                       ArgWord v5) noexcept {
    const std::uint32_t mask = streamMaskOf(device);
    if ((mask & StreamVideoToEngine) != 0) {
        importVideoWithEngine(mask, device, data, length, v1, v2, v3, info, v4, importId, v5);
        return 0;
    }
    if ((mask & StreamVideoToHost) != 0 || encrypted(info))
        if (ImportVideoClbk callback = hostCallback(of(device)->importVideoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, importId, v5);
    return 0;
}
static_assert(noexcept(CNetCamera::onImportVideo(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0,
                                                 0)));

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK CNetCamera::onImportAudio(INetworkCamera* device,
                                                       const std::uint8_t* data,
                                                       std::uint32_t length, ArgWord v1,
                                                       ArgWord v2, ArgWord v3,
                                                       AudioFrameInfo* info, std::int32_t importId,
                                                       ArgWord v4) noexcept {
    const std::uint32_t mask = streamMaskOf(device);
    if ((mask & StreamAudioToEngine) != 0) {
        importAudioWithEngine(mask, device, data, length, v1, v2, v3, info, importId, v4);
        return 0;
    }
    if ((mask & StreamAudioToHost) != 0 || encrypted(info))
        if (ImportAudioClbk callback = hostCallback(of(device)->importAudioClbk))
            callback(device, data, length, v1, v2, v3, info, importId, v4);
    return 0;
}
static_assert(noexcept(CNetCamera::onImportAudio(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0)));

[[gnu::aligned(64)]]
std::int32_t TELVAR_CALLBACK CNetCamera::onImportMetaData(INetworkCamera* device,
                                                          const std::uint8_t* data,
                                                          std::uint32_t length, ArgWord v1,
                                                          ArgWord v2, ArgWord v3, ArgWord v4,
                                                          std::int32_t importId,
                                                          ArgWord v5) noexcept {
    const std::uint32_t mask = streamMaskOf(device);
    if ((mask & StreamMetaDataToEngine) != 0) {
        importMetaDataWithEngine(mask, device, data, length, v1, v2, v3, v4, importId, v5);
        return 0;
    }
    if ((mask & StreamMetaDataToHost) != 0)
        if (ImportMetaDataClbk callback = hostCallback(of(device)->importMetaDataClbk))
            callback(device, data, length, v1, v2, v3, v4, importId, v5);
    return 0;
}
static_assert(noexcept(CNetCamera::onImportMetaData(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0)));

}  // namespace Telvar
