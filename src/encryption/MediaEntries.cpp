// The engine's media entries. Until the engine exists they refuse every frame.
#include "encryption/MediaEntries.h"

namespace Telvar {

std::atomic<EncryptionEngine*> encEngineInstance{nullptr};

std::int32_t EncPushVideo(INetworkCamera*, const std::uint8_t*, std::uint32_t, ArgWord, ArgWord,
                          ArgWord, VideoFrameInfo*, ArgWord, std::int32_t, ArgWord) {
    return -1;
}
std::int32_t EncPushAudio(INetworkCamera*, const std::uint8_t*, std::uint32_t, ArgWord, ArgWord,
                          ArgWord, AudioFrameInfo*, std::int32_t, ArgWord) {
    return -1;
}
std::int32_t EncPushMetaData(INetworkCamera*, const std::uint8_t*, std::uint32_t, ArgWord,
                             ArgWord, ArgWord, ArgWord, std::int32_t, ArgWord) {
    return -1;
}

}  // namespace Telvar
