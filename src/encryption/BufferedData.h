// One half of the engine's double buffer: records back to back in one
// payload, each described by one slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "telvar/EncryptionFormat.h"
#include "telvar/MediaTypes.h"

namespace Telvar {

// Two consecutive callback arguments kept for delivery, the first one low.
struct PassArgs {
    ArgWord low = 0;
    ArgWord high = 0;
};

// A video description copied with its attachments, marked FrameEncrypted;
// the caller's description stays as it was. Made before the append, so that
// nothing can fail once a slot is taken.
struct VideoInfoCopy {
    explicit VideoInfoCopy(const VideoFrameInfo& info);

    VideoFrameInfo info;
    std::vector<FrameInfoEntry> entries;
    std::unique_ptr<FrameInfoList> list;
    std::unique_ptr<std::uint8_t[]> block;
    std::unique_ptr<std::uint8_t[]> smallBlock;
};

// One buffered record and everything its delivery needs. The slot owns the
// copies of the video description's attachments that videoInfo points to.
struct PacketSlot {
    PacketKind kind = PacketKind::Empty;
    INetworkCamera* source = nullptr;
    ArgWord tailArg = 0;
    std::uint32_t length = 0;
    std::uint32_t alignedLength = 0;
    PassArgs passArgs;
    ArgWord passArg = 0;
    std::int64_t payloadOffset = 0;
    ArgWord metaArg = 0;
    std::int32_t importId = -1;
    VideoFrameInfo videoInfo{};
    std::vector<FrameInfoEntry> frameInfoEntries;
    AudioFrameInfo audioInfo{};

    std::unique_ptr<std::uint8_t[]> videoBlock;       // word 8
    std::unique_ptr<FrameInfoList> frameInfoList;     // word 9
    std::unique_ptr<std::uint8_t[]> videoSmallBlock;  // word 10
    // Set by the append that reserved the slot once the slot and its frame
    // are complete (see Reservation); cleared by release().
    std::atomic<bool> complete{false};

    void takeVideoInfo(VideoInfoCopy&& copy) noexcept;
    // Frees the attachments and empties the slot.
    void release();
};

// A record's slot and payload space in a record buffer, reserved under the
// engine's buffer lock and filled once the lock is let go, so that appends on
// several threads fill their records at the same time and the lock is held
// for the reservation alone. The worker waits for every reserved slot of a
// buffer to be complete before it reads the slots or encrypts the buffer.
// Each slot says so itself: a count of open reservations in the buffer would
// be one more cache line that every append takes from the others.
struct Reservation {
    // Fills the slot's common fields, copies the frame to its place and marks
    // the slot complete.
    void complete(const std::uint8_t* data);

    PacketSlot* slot = nullptr;
    // The slot's common fields, written into it by complete().
    INetworkCamera* source = nullptr;
    ArgWord tailArg = 0;
    std::uint32_t length = 0;
    std::uint32_t alignedLength = 0;
    PassArgs passArgs;
    std::int64_t payloadOffset = 0;
    std::uint8_t* destination = nullptr;  // where the frame goes
};

class BufferedData {
public:
    // sizeKB KiB of zeroed payload and one slot for every 5 KiB.
    explicit BufferedData(std::uint32_t sizeKB);

    // True when an append that takes the buffer to `need` bytes is to wake
    // the worker: past 80 % of the bytes, or 80 % of the slots already used.
    bool pastHighWater(std::uint64_t need) const;
    // Releases every filled slot and makes the buffer empty.
    void clear();
    // Returns once every reserved slot is complete. The caller has seen
    // lastSlot as the last append left it (under the buffer lock, or after it).
    void awaitReservations() const;

    bool inUse = false;
    std::uint32_t bytesUsed = 0;
    std::uint32_t slotHighWater;
    std::uint32_t byteHighWater;
    std::vector<std::uint8_t> payload;
    std::vector<PacketSlot> slots;
    std::int32_t lastSlot = -1;
};

}  // namespace Telvar
