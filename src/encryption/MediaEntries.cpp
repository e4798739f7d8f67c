// The append side of the engine: the media entries, the record append and
// the engine instance they reach it through.
#include "encryption/MediaEntries.h"

#include <new>
#include <optional>

#include "encryption/EncryptionEngine.h"

namespace Telvar {

std::atomic<EncryptionEngine*> encEngineInstance{nullptr};

namespace {

// Appends a record to the engine found under the buffer lock, or answers -1
// when there is none or the record does not fit. `withKeyPackage` chooses,
// under the lock, whether the record carries the key package; `fill` then
// sets the fields of the record's kind in its slot, after the lock is let
// go, and the frame is copied (the worker and the engine's destruction wait
// for both). Nothing after the reservation throws.
template <typename WithKeyPackage, typename Fill>
std::int32_t append(const std::uint8_t* data, std::uint32_t length, PassArgs passArgs,
                    INetworkCamera* source, ArgWord tailArg, WithKeyPackage&& withKeyPackage,
                    Fill&& fill) {
    Reservation reservation;
    bool withKey = false;
    {
        std::lock_guard<BriefLock> buffers(EncryptionEngine::appendLock());
        EncryptionEngine* engine = encEngineInstance.load(std::memory_order_acquire);
        if (engine == nullptr) return -1;
        withKey = withKeyPackage(*engine);
        if (engine->addRecord(length, withKey, passArgs, source, tailArg, reservation) < 0)
            return -1;
    }
    fill(*reservation.slot, withKey);
    reservation.complete(data);
    return 0;
}

bool always(const EncryptionEngine&) { return true; }

}  // namespace

void withdrawEncEngineInstance(EncryptionEngine* engine) {
    std::lock_guard<BriefLock> buffers(EncryptionEngine::appendLock());
    EncryptionEngine* expected = engine;
    encEngineInstance.compare_exchange_strong(expected, nullptr);
}

std::int32_t EncryptionEngine::addRecord(std::uint32_t length, bool withKeyPackage,
                                         PassArgs passArgs, INetworkCamera* source,
                                         ArgWord tailArg, Reservation& reservation) {
    // Header lengths and the passes need a key: until the first one, no
    // record is taken.
    const std::uint32_t keyHeader = currentKeyHeader.load(std::memory_order_acquire);
    if (keyHeader == 0) return -1;
    BufferedData& buffer = *filling;
    const std::uint64_t alignedLength = (std::uint64_t{length} + 15) & ~std::uint64_t{15};
    const std::uint64_t header = withKeyPackage ? keyHeader : EncFormat::plainHeaderLength;
    const std::uint64_t need = buffer.bytesUsed + header + alignedLength;
    if (buffer.pastHighWater(need)) requestWakeUp();
    if (need > buffer.payload.size() ||
        static_cast<std::size_t>(buffer.lastSlot + 1) == buffer.slots.size())
        return -1;

    const std::uint32_t offset = buffer.bytesUsed + static_cast<std::uint32_t>(header);
    buffer.bytesUsed = static_cast<std::uint32_t>(need);
    reservation.slot = &buffer.slots[++buffer.lastSlot];
    reservation.source = source;
    reservation.tailArg = tailArg;
    reservation.length = length;
    reservation.alignedLength = static_cast<std::uint32_t>(alignedLength);
    reservation.passArgs = passArgs;
    reservation.payloadOffset = offset;
    reservation.destination = buffer.payload.data() + offset;
    return static_cast<std::int32_t>(alignedLength);
}

std::int32_t EncPushVideo(INetworkCamera* device, const std::uint8_t* data, std::uint32_t length,
                          ArgWord, ArgWord v1, ArgWord v2, VideoFrameInfo* info, ArgWord v3,
                          std::int32_t importId, ArgWord tailArg) {
    std::optional<VideoInfoCopy> copy;
    try {
        copy.emplace(*info);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const bool keyAsked = info->words[0] == 1 || info->words[VideoFlagWord] == 8;
    return append(
        data, length, PassArgs{v1, v2}, device, tailArg,
        [&](const EncryptionEngine& engine) { return keyAsked || engine.keyPackageWindow(); },
        [&](PacketSlot& slot, bool withKey) {
            slot.kind = withKey ? PacketKind::VideoWithKey : PacketKind::Video;
            slot.passArg = v3;
            slot.importId = importId;
            slot.takeVideoInfo(std::move(*copy));
        });
}

std::int32_t EncPushAudio(INetworkCamera* device, const std::uint8_t* data, std::uint32_t length,
                          ArgWord v1, ArgWord v2, ArgWord v3, AudioFrameInfo* info,
                          std::int32_t importId, ArgWord tailArg) {
    return append(data, length, PassArgs{v1, v2}, device, tailArg, always,
                  [&](PacketSlot& slot, bool) {
                      slot.kind = PacketKind::AudioWithKey;
                      slot.passArg = v3;
                      slot.importId = importId;
                      slot.audioInfo = *info;
                      slot.audioInfo.words[AudioFlagWord] |= FrameEncrypted;
                  });
}

std::int32_t EncPushMetaData(INetworkCamera* device, const std::uint8_t* data,
                             std::uint32_t length, ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                             std::int32_t importId, ArgWord tailArg) {
    return append(data, length, PassArgs{v1, v2}, device, tailArg, always,
                  [&](PacketSlot& slot, bool) {
                      slot.kind = PacketKind::MetaDataWithKey;
                      slot.passArg = v3;
                      slot.importId = importId;
                      slot.metaArg = v4;
                  });
}

}  // namespace Telvar
