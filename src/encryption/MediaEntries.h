// The engine's media entries, called by the device object's trampolines on
// the plug-ins' media threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "telvar/MediaTypes.h"

namespace Telvar {

class EncryptionEngine;

// The process-wide engine, null while there is none.
extern std::atomic<EncryptionEngine*> encEngineInstance;

// Clears encEngineInstance when it names `engine`, under the buffer lock, so
// that no append to the engine begins after it returns; frames of appends
// made before may still be on their way into the buffers, which the engine's
// destruction, the caller, waits for.
void withdrawEncEngineInstance(EncryptionEngine* engine);

// Each takes the argument list of the import callback of its media kind and
// answers 0 when the frame was taken, -1 when it was refused (no engine, no
// media key yet, or no room in the filling buffer).
std::int32_t EncPushVideo(INetworkCamera* device, const std::uint8_t* data, std::uint32_t length,
                          ArgWord unused, ArgWord v1, ArgWord v2, VideoFrameInfo* info,
                          ArgWord v3, std::int32_t importId, ArgWord tailArg);
std::int32_t EncPushAudio(INetworkCamera* device, const std::uint8_t* data, std::uint32_t length,
                          ArgWord v1, ArgWord v2, ArgWord v3, AudioFrameInfo* info,
                          std::int32_t importId, ArgWord tailArg);
std::int32_t EncPushMetaData(INetworkCamera* device, const std::uint8_t* data,
                             std::uint32_t length, ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                             std::int32_t importId, ArgWord tailArg);

}  // namespace Telvar
