// The device object's media trampolines: every frame a plug-in delivers is
// routed by one read of the stream mask, to the host first, then to the
// engine. This is the path of every frame: no allocation, lock or copy.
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

}  // namespace

std::int32_t TELVAR_CALLBACK CNetCamera::onVideo(INetworkCamera* device, const std::uint8_t* data,
                                                 std::uint32_t length, ArgWord v1, ArgWord v2,
                                                 ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                                 ArgWord v5) {
    CNetCamera* self = of(device);
    const std::uint32_t mask = self->streamMask.load(std::memory_order_relaxed);
    // A frame without data, or one already encrypted, is the host's alone;
    // without data the description is not looked at.
    if (data == nullptr || encrypted(info)) {
        if (VideoClbk callback = hostCallback(self->videoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, v5);
        return 0;
    }
    if ((mask & StreamVideoToHost) != 0)
        if (VideoClbk callback = hostCallback(self->videoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, v5);
    if ((mask & StreamVideoToEngine) != 0 && engineExists())
        EncPushVideo(device, data, length, v1, v2, v3, info, v4, liveImportId, v5);
    return 0;
}

std::int32_t TELVAR_CALLBACK CNetCamera::onAudio(INetworkCamera* device, const std::uint8_t* data,
                                                 std::uint32_t length, ArgWord v1, ArgWord v2,
                                                 ArgWord v3, AudioFrameInfo* info, ArgWord v4) {
    CNetCamera* self = of(device);
    const std::uint32_t mask = self->streamMask.load(std::memory_order_relaxed);
    // Encrypted audio goes to the host only, and only by the host bit.
    const bool bypass = encrypted(info);
    if ((mask & StreamAudioToHost) != 0)
        if (AudioClbk callback = hostCallback(self->audioClbk))
            callback(device, data, length, v1, v2, v3, info, v4);
    if (!bypass && (mask & StreamAudioToEngine) != 0 && engineExists())
        EncPushAudio(device, data, length, v1, v2, v3, info, liveImportId, v4);
    return 0;
}

std::int32_t TELVAR_CALLBACK CNetCamera::onMetaData(INetworkCamera* device,
                                                    const std::uint8_t* data, std::uint32_t length,
                                                    ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                                                    ArgWord v5) {
    CNetCamera* self = of(device);
    const std::uint32_t mask = self->streamMask.load(std::memory_order_relaxed);
    if ((mask & StreamMetaDataToHost) != 0)
        if (MetaDataClbk callback = hostCallback(self->metaDataClbk))
            callback(device, data, length, v1, v2, v3, v4, v5);
    if ((mask & StreamMetaDataToEngine) != 0 && engineExists())
        EncPushMetaData(device, data, length, v1, v2, v3, v4, liveImportId, v5);
    return 0;
}

std::int32_t TELVAR_CALLBACK CNetCamera::onImportVideo(INetworkCamera* device,
                                                       const std::uint8_t* data,
                                                       std::uint32_t length, ArgWord v1,
                                                       ArgWord v2, ArgWord v3,
                                                       VideoFrameInfo* info, ArgWord v4,
                                                       std::int32_t importId, ArgWord v5) {
    CNetCamera* self = of(device);
    const std::uint32_t mask = self->streamMask.load(std::memory_order_relaxed);
    const bool bypass = encrypted(info);
    if (bypass || (mask & StreamVideoToHost) != 0)
        if (ImportVideoClbk callback = hostCallback(self->importVideoClbk))
            callback(device, data, length, v1, v2, v3, info, v4, importId, v5);
    if (!bypass && (mask & StreamVideoToEngine) != 0 && engineExists())
        EncPushVideo(device, data, length, v1, v2, v3, info, v4, importId, v5);
    return 0;
}

std::int32_t TELVAR_CALLBACK CNetCamera::onImportAudio(INetworkCamera* device,
                                                       const std::uint8_t* data,
                                                       std::uint32_t length, ArgWord v1,
                                                       ArgWord v2, ArgWord v3,
                                                       AudioFrameInfo* info, std::int32_t importId,
                                                       ArgWord v4) {
    CNetCamera* self = of(device);
    const std::uint32_t mask = self->streamMask.load(std::memory_order_relaxed);
    const bool bypass = encrypted(info);
    if (bypass || (mask & StreamAudioToHost) != 0)
        if (ImportAudioClbk callback = hostCallback(self->importAudioClbk))
            callback(device, data, length, v1, v2, v3, info, importId, v4);
    if (!bypass && (mask & StreamAudioToEngine) != 0 && engineExists())
        EncPushAudio(device, data, length, v1, v2, v3, info, importId, v4);
    return 0;
}

std::int32_t TELVAR_CALLBACK CNetCamera::onImportMetaData(INetworkCamera* device,
                                                          const std::uint8_t* data,
                                                          std::uint32_t length, ArgWord v1,
                                                          ArgWord v2, ArgWord v3, ArgWord v4,
                                                          std::int32_t importId, ArgWord v5) {
    CNetCamera* self = of(device);
    const std::uint32_t mask = self->streamMask.load(std::memory_order_relaxed);
    if ((mask & StreamMetaDataToHost) != 0)
        if (ImportMetaDataClbk callback = hostCallback(self->importMetaDataClbk))
            callback(device, data, length, v1, v2, v3, v4, importId, v5);
    if ((mask & StreamMetaDataToEngine) != 0 && engineExists())
        EncPushMetaData(device, data, length, v1, v2, v3, v4, importId, v5);
    return 0;
}

}  // namespace Telvar
