// Media callback types, frame descriptions and stream-mask bits shared by
// plug-ins, the device object, the encryption engine and the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "telvar/Export.h"

class INetworkCamera;

namespace Telvar {

// What a frame's description holds is the plug-ins' and the host's business;
// the library reads only the flag word and passes the record on by pointer.
// Every word is an argument word, so words that carry pointers (8, 9 and 10 of
// a video description) widen on 64-bit builds.
struct VideoFrameInfo {
    ArgWord words[11];
};
struct AudioFrameInfo {
    ArgWord words[8];
};
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(VideoFrameInfo) == 44, "VideoFrameInfo layout");
static_assert(sizeof(AudioFrameInfo) == 32, "AudioFrameInfo layout");
#endif

// The word of each description that carries FrameEncrypted.
constexpr std::size_t VideoFlagWord = 1;
constexpr std::size_t AudioFlagWord = 0;
// Set in the flag word when the frame's data is an encrypted record.
constexpr ArgWord FrameEncrypted = 0x8000;

// Bits of a device object's stream mask; other bits are kept and ignored.
constexpr std::uint32_t StreamVideoToHost = 0x1;
constexpr std::uint32_t StreamAudioToHost = 0x2;
constexpr std::uint32_t StreamMetaDataToHost = 0x4;
constexpr std::uint32_t StreamVideoToEngine = 0x100;
constexpr std::uint32_t StreamAudioToEngine = 0x200;
constexpr std::uint32_t StreamMetaDataToEngine = 0x400;
constexpr std::uint32_t DefaultStreamMask =
    StreamVideoToHost | StreamAudioToHost | StreamMetaDataToHost;

// The first argument is always the device object the frame belongs to;
// `importId` is -1 for live media handed to the engine.
using VideoClbk = std::int32_t(TELVAR_CALLBACK*)(INetworkCamera* device, const std::uint8_t* data,
                                                 std::uint32_t length, ArgWord v1, ArgWord v2,
                                                 ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                                 ArgWord v5);
using AudioClbk = std::int32_t(TELVAR_CALLBACK*)(INetworkCamera* device, const std::uint8_t* data,
                                                 std::uint32_t length, ArgWord v1, ArgWord v2,
                                                 ArgWord v3, AudioFrameInfo* info, ArgWord v4);
using MetaDataClbk = std::int32_t(TELVAR_CALLBACK*)(INetworkCamera* device,
                                                    const std::uint8_t* data, std::uint32_t length,
                                                    ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                                                    ArgWord v5);
using ImportVideoClbk = std::int32_t(TELVAR_CALLBACK*)(INetworkCamera* device,
                                                       const std::uint8_t* data,
                                                       std::uint32_t length, ArgWord v1,
                                                       ArgWord v2, ArgWord v3,
                                                       VideoFrameInfo* info, ArgWord v4,
                                                       std::int32_t importId, ArgWord v5);
using ImportAudioClbk = std::int32_t(TELVAR_CALLBACK*)(INetworkCamera* device,
                                                       const std::uint8_t* data,
                                                       std::uint32_t length, ArgWord v1,
                                                       ArgWord v2, ArgWord v3,
                                                       AudioFrameInfo* info, std::int32_t importId,
                                                       ArgWord v4);
using ImportMetaDataClbk = std::int32_t(TELVAR_CALLBACK*)(INetworkCamera* device,
                                                          const std::uint8_t* data,
                                                          std::uint32_t length, ArgWord v1,
                                                          ArgWord v2, ArgWord v3, ArgWord v4,
                                                          std::int32_t importId, ArgWord v5);

}  // namespace Telvar
