// Records out of the engine: the header in front of each record and the call
// of the host callback that the record's kind and import id select.
#pragma once

#include <cstdint>

#include "encryption/BufferedData.h"

namespace Telvar {

// Writes the fixed 20 bytes of an EncRecordHeader, little-endian, at `at`.
void writeRecordHeader(std::uint8_t* at, std::uint16_t headerLength, std::uint32_t payloadLength,
                       std::uint64_t blockIndex, std::uint32_t keyCount);

// Hands `record` to the host callback of the slot's device object; a record
// whose callback is not registered goes nowhere.
void deliverRecord(PacketSlot& slot, const std::uint8_t* record, std::uint32_t length);

}  // namespace Telvar
