// The append side of the engine: the media entries, the record append and
// the engine instance they reach it through.
#include "encryption/MediaEntries.h"

#include <new>
#include <optional>
#include <shared_mutex>

#include "encryption/EncryptionEngine.h"

namespace Telvar {

std::atomic<EncryptionEngine*> encEngineInstance{nullptr};

namespace {

// Held shared by every media entry for as long as it works with the engine,
// and taken exclusively by the withdrawal, which so waits for the entries
// that found the engine before it was withdrawn.
std::shared_mutex entryGate;

// Runs `append` under the buffer lock of the engine, or answers -1 when
// there is none; `append` reserves the record and fills its slot, and the
// frame is copied after the lock is let go. Nothing in `append` throws once
// its record is appended.
template <typename Append>
std::int32_t withEngine(const std::uint8_t* data, std::uint32_t length, Append&& append) {
    std::shared_lock<std::shared_mutex> gate(entryGate);
    EncryptionEngine* engine = encEngineInstance.load(std::memory_order_acquire);
    if (engine == nullptr) return -1;
    FrameCopy copy;
    {
        std::lock_guard<std::mutex> buffers(engine->appendLock());
        if (append(*engine, copy) < 0) return -1;
    }
    copy.complete(data, length);
    return 0;
}

}  // namespace

void withdrawEncEngineInstance(EncryptionEngine* engine) {
    EncryptionEngine* expected = engine;
    if (!encEngineInstance.compare_exchange_strong(expected, nullptr)) return;
    std::unique_lock<std::shared_mutex> drained(entryGate);
}

std::int32_t EncryptionEngine::addRecord(std::uint32_t length, bool withKeyPackage,
                                         PassArgs passArgs, INetworkCamera* source,
                                         ArgWord tailArg, FrameCopy& copy) {
    // Header lengths and the passes need a key: until the first one, no
    // record is taken.
    const std::shared_ptr<AES_Setting> key = std::atomic_load(&currentKey);
    if (key == nullptr) return -1;
    BufferedData& buffer = *filling;
    const std::uint64_t alignedLength = (std::uint64_t{length} + 15) & ~std::uint64_t{15};
    const std::uint64_t header = withKeyPackage
                                     ? EncFormat::keyHeaderLength(key->keyPackage.size())
                                     : EncFormat::plainHeaderLength;
    const std::uint64_t need = buffer.bytesUsed + header + alignedLength;
    if (buffer.pastHighWater(need)) {
        wakeRequested.store(true, std::memory_order_relaxed);
        wakeUp.notify_one();
    }
    if (need > buffer.payload.size() ||
        static_cast<std::size_t>(buffer.lastSlot + 1) == buffer.slots.size())
        return -1;

    PacketSlot& slot = buffer.slots[++buffer.lastSlot];
    const std::uint32_t offset = buffer.bytesUsed + static_cast<std::uint32_t>(header);
    buffer.copying.fetch_add(1, std::memory_order_relaxed);
    copy = FrameCopy(buffer.payload.data() + offset, buffer.copying);
    buffer.bytesUsed = static_cast<std::uint32_t>(need);
    slot.source = source;
    slot.tailArg = tailArg;
    slot.length = length;
    slot.alignedLength = static_cast<std::uint32_t>(alignedLength);
    slot.passArgs = passArgs;
    slot.payloadOffset = offset;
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
    return withEngine(data, length, [&](EncryptionEngine& engine, FrameCopy& frame) {
        const bool withKey = info->words[0] == 1 || engine.keyPackageWindow() ||
                             info->words[VideoFlagWord] == 8;
        if (engine.addRecord(length, withKey, PassArgs{v1, v2}, device, tailArg, frame) < 0)
            return -1;
        PacketSlot& slot = engine.appendedSlot();
        slot.kind = withKey ? PacketKind::VideoWithKey : PacketKind::Video;
        slot.passArg = v3;
        slot.importId = importId;
        slot.takeVideoInfo(std::move(*copy));
        return 0;
    });
}

std::int32_t EncPushAudio(INetworkCamera* device, const std::uint8_t* data, std::uint32_t length,
                          ArgWord v1, ArgWord v2, ArgWord v3, AudioFrameInfo* info,
                          std::int32_t importId, ArgWord tailArg) {
    return withEngine(data, length, [&](EncryptionEngine& engine, FrameCopy& frame) {
        if (engine.addRecord(length, true, PassArgs{v1, v2}, device, tailArg, frame) < 0)
            return -1;
        PacketSlot& slot = engine.appendedSlot();
        slot.kind = PacketKind::AudioWithKey;
        slot.passArg = v3;
        slot.importId = importId;
        slot.audioInfo = *info;
        slot.audioInfo.words[AudioFlagWord] |= FrameEncrypted;
        return 0;
    });
}

std::int32_t EncPushMetaData(INetworkCamera* device, const std::uint8_t* data,
                             std::uint32_t length, ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                             std::int32_t importId, ArgWord tailArg) {
    return withEngine(data, length, [&](EncryptionEngine& engine, FrameCopy& frame) {
        if (engine.addRecord(length, true, PassArgs{v1, v2}, device, tailArg, frame) < 0)
            return -1;
        PacketSlot& slot = engine.appendedSlot();
        slot.kind = PacketKind::MetaDataWithKey;
        slot.passArg = v3;
        slot.importId = importId;
        slot.metaArg = v4;
        return 0;
    });
}

}  // namespace Telvar
