// Media callback types shared by plug-ins, the device object, the encryption
// engine and the host.
#pragma once

#include <cstdint>

#include "telvar/Export.h"

class INetworkCamera;

namespace Telvar {

struct VideoFrameInfo;
struct AudioFrameInfo;

// The first argument is always the device object the frame belongs to.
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
