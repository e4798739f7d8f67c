// The format of encrypted media records as a receiver reads them: the record
// header, the key package and the fixed constants of the key stream, plus the
// video-description attachments that the engine copies with each frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Telvar {

// Kind letter of a buffered record; the key-carrying kinds have the key
// package in their header.
enum class PacketKind : char {
    Video = 'v',
    VideoWithKey = 'z',
    Audio = 'a',
    AudioWithKey = 'b',
    MetaData = 'n',
    MetaDataWithKey = 'm',
    Empty = 'e',
};

// The header in front of every delivered record. Every integer is
// little-endian; the header itself is not encrypted. The ciphertext of the
// frame, payloadLength bytes, begins at offset headerLength.
#pragma pack(push, 1)
struct EncRecordHeader {
    std::uint16_t version;        // always 1
    std::uint16_t headerLength;   // 32 for plain kinds, keyHeaderLength(P) for key-carrying ones
    std::uint32_t payloadLength;  // the frame's length before alignment
    std::uint64_t blockIndex;     // counter block at which the payload's key stream begins
    std::uint32_t keyCount;       // recipient entries of the key package; 0 for plain kinds
    // Key-carrying kinds: the key package of P bytes follows at offset 20.
    // Up to headerLength the content is undefined and a reader skips it.
};

// One recipient's entry of a key package.
struct KeyPackageEntry {
    // The certificate serial in upper-case hexadecimal: its first 20
    // characters, zero-filled, with no terminating zero at 20 or more.
    char serial[20];
    // The 32-byte media key under the recipient's RSA-2048 key, PKCS #1 OAEP
    // with SHA-1, MGF1-SHA-1 and an empty label.
    std::uint8_t wrappedKey[256];
};
#pragma pack(pop)

static_assert(sizeof(EncRecordHeader) == 20, "EncRecordHeader layout");
static_assert(offsetof(EncRecordHeader, version) == 0, "EncRecordHeader layout");
static_assert(offsetof(EncRecordHeader, headerLength) == 2, "EncRecordHeader layout");
static_assert(offsetof(EncRecordHeader, payloadLength) == 4, "EncRecordHeader layout");
static_assert(offsetof(EncRecordHeader, blockIndex) == 8, "EncRecordHeader layout");
static_assert(offsetof(EncRecordHeader, keyCount) == 16, "EncRecordHeader layout");
static_assert(sizeof(KeyPackageEntry) == 276, "KeyPackageEntry layout");
static_assert(offsetof(KeyPackageEntry, wrappedKey) == 20, "KeyPackageEntry layout");

namespace EncFormat {

constexpr std::uint16_t recordVersion = 1;
constexpr std::size_t plainHeaderLength = 32;
constexpr std::size_t keyPackageOffset = sizeof(EncRecordHeader);
constexpr std::size_t serialLength = sizeof(KeyPackageEntry::serial);
constexpr std::size_t wrappedKeyLength = sizeof(KeyPackageEntry::wrappedKey);
constexpr std::size_t keyCheckLength = 16;
constexpr std::size_t mediaKeyLength = 32;
constexpr std::size_t counterBlockLength = 16;

// A key package: one entry per recipient, then the key-check block.
constexpr std::size_t keyPackageLength(std::size_t recipients) {
    return sizeof(KeyPackageEntry) * recipients + keyCheckLength;
}
// The header of a key-carrying record holding a package of `packageLength`
// bytes: the 20 fixed bytes and the package, rounded to 16.
constexpr std::size_t keyHeaderLength(std::size_t packageLength) {
    return (packageLength + 35) & ~std::size_t{15};
}
// headerLength is 16 bits wide: the most recipients one package can serve.
constexpr std::size_t maxRecipients = 237;
constexpr std::size_t maxHeaderLength = keyHeaderLength(keyPackageLength(maxRecipients));
static_assert(maxHeaderLength <= 0xFFFF, "key-carrying headers fit headerLength");
static_assert(keyHeaderLength(keyPackageLength(maxRecipients + 1)) > 0xFFFF,
              "maxRecipients is the largest that fits");

// The record key stream is AES-256-CTR (NIST SP 800-38A, the whole counter
// block incremented as a big-endian number). A record's payload begins at
// the counter block made of these 8 bytes followed by blockIndex as a 64-bit
// big-endian number; a key's first counter block has blockIndex 0.
inline constexpr std::uint8_t ivFixedBytes[8] = {0x54, 0x56, 0x52, 0x43, 0x4D, 0x45, 0x44, 0x31};

// The key-check block is keyCheckText encrypted under the media key with
// AES-256-CTR from keyCheckCounterBlock. Its first 8 bytes differ from
// ivFixedBytes, so the check never uses a counter block of the record key
// stream and discloses none of it.
inline constexpr std::uint8_t keyCheckCounterBlock[16] = {
    0x54, 0x56, 0x52, 0x43, 0x4B, 0x43, 0x48, 0x4B, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::uint8_t keyCheckText[16] = {'t', 'e', 'l', 'v', 'a', 'r', ' ', 'k',
                                                  'e', 'y', ' ', 'c', 'h', 'e', 'c', 'k'};
static_assert(sizeof(keyCheckText) == keyCheckLength, "key-check text is one block");

}  // namespace EncFormat

// Attachments of a video frame description that the engine copies with the
// frame (words 8, 9 and 10 of a VideoFrameInfo; each may be null).
struct FrameInfoEntry {
    std::uint8_t bytes[10];
};
struct FrameInfoList {
    std::int16_t count;
    FrameInfoEntry* entries;  // count entries back to back
};
static_assert(sizeof(FrameInfoEntry) == 10, "FrameInfoEntry layout");
static_assert(offsetof(FrameInfoList, entries) == sizeof(void*), "FrameInfoList layout");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(FrameInfoList) == 8 && offsetof(FrameInfoList, entries) == 4,
              "FrameInfoList layout");
#endif

namespace EncFormat {
constexpr std::size_t videoBlockWord = 8;       // points to a 780-byte block
constexpr std::size_t videoFrameListWord = 9;   // points to a FrameInfoList
constexpr std::size_t videoSmallBlockWord = 10; // points to a 12-byte block
constexpr std::size_t videoBlockLength = 780;
constexpr std::size_t videoSmallBlockLength = 12;
constexpr std::int16_t maxFrameListCount = 9;   // longer or empty lists are not copied
}  // namespace EncFormat

}  // namespace Telvar
