// Record headers and the delivery table of the engine's records.
#include "encryption/RecordDelivery.h"

#include <cstddef>

#include "pluginhost/CNetCamera.h"

namespace Telvar {

namespace {

template <typename T>
void storeLittleEndian(std::uint8_t* at, T value) {
    for (std::size_t byte = 0; byte < sizeof(T); ++byte)
        at[byte] = static_cast<std::uint8_t>(value >> (8 * byte));
}

bool isLive(const PacketSlot& slot) { return slot.importId == -1; }

}  // namespace

void writeRecordHeader(std::uint8_t* at, std::uint16_t headerLength, std::uint32_t payloadLength,
                       std::uint64_t blockIndex, std::uint32_t keyCount) {
    storeLittleEndian(at + offsetof(EncRecordHeader, version), EncFormat::recordVersion);
    storeLittleEndian(at + offsetof(EncRecordHeader, headerLength), headerLength);
    storeLittleEndian(at + offsetof(EncRecordHeader, payloadLength), payloadLength);
    storeLittleEndian(at + offsetof(EncRecordHeader, blockIndex), blockIndex);
    storeLittleEndian(at + offsetof(EncRecordHeader, keyCount), keyCount);
}

void deliverRecord(PacketSlot& slot, const std::uint8_t* record, std::uint32_t length) {
    CNetCamera* device = CNetCamera::of(slot.source);
    INetworkCamera* const self = slot.source;
    const ArgWord low = slot.passArgs.low;
    const ArgWord high = slot.passArgs.high;
    switch (slot.kind) {
        case PacketKind::Video:
        case PacketKind::VideoWithKey:
            if (isLive(slot)) {
                if (VideoClbk callback = device->videoClbk.load(std::memory_order_relaxed))
                    callback(self, record, length, 0, low, high, &slot.videoInfo, slot.passArg,
                             slot.tailArg);
            } else if (ImportVideoClbk callback =
                           device->importVideoClbk.load(std::memory_order_relaxed)) {
                callback(self, record, length, 0, low, high, &slot.videoInfo, slot.passArg,
                         slot.importId, slot.tailArg);
            }
            break;
        case PacketKind::Audio:
        case PacketKind::AudioWithKey:
            if (isLive(slot)) {
                if (AudioClbk callback = device->audioClbk.load(std::memory_order_relaxed))
                    callback(self, record, length, low, high, slot.passArg, &slot.audioInfo,
                             slot.tailArg);
            } else if (ImportAudioClbk callback =
                           device->importAudioClbk.load(std::memory_order_relaxed)) {
                callback(self, record, length, low, high, slot.passArg, &slot.audioInfo,
                         slot.importId, slot.tailArg);
            }
            break;
        case PacketKind::MetaData:
        case PacketKind::MetaDataWithKey:
            if (isLive(slot)) {
                if (MetaDataClbk callback = device->metaDataClbk.load(std::memory_order_relaxed))
                    callback(self, record, length, low, high, slot.passArg, slot.metaArg,
                             slot.tailArg);
            } else if (ImportMetaDataClbk callback =
                           device->importMetaDataClbk.load(std::memory_order_relaxed)) {
                callback(self, record, length, low, high, slot.passArg, slot.metaArg,
                         slot.importId, slot.tailArg);
            }
            break;
        case PacketKind::Empty:
            break;
    }
}

}  // namespace Telvar
