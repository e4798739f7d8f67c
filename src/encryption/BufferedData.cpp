// The record buffers: high-water marks, slot copies and release.
#include "encryption/BufferedData.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace Telvar {

namespace {

template <typename T>
T* wordPointer(ArgWord word) {
    return reinterpret_cast<T*>(word);
}

template <typename T>
ArgWord pointerWord(T* pointer) {
    return reinterpret_cast<ArgWord>(pointer);
}

std::unique_ptr<std::uint8_t[]> copyBlock(ArgWord word, std::size_t length) {
    const auto* source = wordPointer<const std::uint8_t>(word);
    if (source == nullptr) return nullptr;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length]);
    std::memcpy(block.get(), source, length);
    return block;
}

}  // namespace

VideoInfoCopy::VideoInfoCopy(const VideoFrameInfo& original) : info(original) {
    info.words[VideoFlagWord] |= FrameEncrypted;

    const auto* source =
        wordPointer<const FrameInfoList>(original.words[EncFormat::videoFrameListWord]);
    if (source != nullptr && source->count >= 1 && source->count <= EncFormat::maxFrameListCount) {
        entries.assign(source->entries, source->entries + source->count);
        list.reset(new FrameInfoList{source->count, entries.data()});
    }
    info.words[EncFormat::videoFrameListWord] = pointerWord(list.get());

    smallBlock = copyBlock(original.words[EncFormat::videoSmallBlockWord],
                           EncFormat::videoSmallBlockLength);
    info.words[EncFormat::videoSmallBlockWord] = pointerWord(smallBlock.get());

    block = copyBlock(original.words[EncFormat::videoBlockWord], EncFormat::videoBlockLength);
    info.words[EncFormat::videoBlockWord] = pointerWord(block.get());
}

void PacketSlot::takeVideoInfo(VideoInfoCopy&& copy) noexcept {
    videoInfo = copy.info;
    // Moving keeps the entries where the copied list points.
    frameInfoEntries = std::move(copy.entries);
    frameInfoList = std::move(copy.list);
    videoBlock = std::move(copy.block);
    videoSmallBlock = std::move(copy.smallBlock);
}

void PacketSlot::release() {
    frameInfoList.reset();
    videoSmallBlock.reset();
    videoBlock.reset();
    videoInfo.words[EncFormat::videoBlockWord] = 0;
    videoInfo.words[EncFormat::videoFrameListWord] = 0;
    videoInfo.words[EncFormat::videoSmallBlockWord] = 0;
    frameInfoEntries.clear();
    kind = PacketKind::Empty;
    complete.store(false, std::memory_order_relaxed);
}

BufferedData::BufferedData(std::uint32_t sizeKB)
    : payload(static_cast<std::size_t>(sizeKB) * 1024, 0), slots(sizeKB / 5) {
    slotHighWater = static_cast<std::uint32_t>(slots.size() * 80 / 100);
    byteHighWater = static_cast<std::uint32_t>(static_cast<std::uint64_t>(payload.size()) * 80 / 100);
}

bool BufferedData::pastHighWater(std::uint64_t need) const {
    return need > byteHighWater || static_cast<std::int64_t>(lastSlot) >= slotHighWater;
}

void Reservation::complete(const std::uint8_t* data) {
    slot->source = source;
    slot->tailArg = tailArg;
    slot->length = length;
    slot->alignedLength = alignedLength;
    slot->passArgs = passArgs;
    slot->payloadOffset = payloadOffset;
    if (length != 0) std::memcpy(destination, data, length);
    slot->complete.store(true, std::memory_order_release);
}

void BufferedData::awaitReservations() const {
    // A reservation completes within one memcpy of a frame.
    for (std::int32_t index = 0; index <= lastSlot; ++index)
        while (!slots[index].complete.load(std::memory_order_acquire)) std::this_thread::yield();
}

void BufferedData::clear() {
    for (std::int32_t index = 0; index <= lastSlot; ++index) slots[index].release();
    inUse = false;
    lastSlot = -1;
    bytesUsed = 0;
}

}  // namespace Telvar
