// A receiver of encrypted records, written against the record format alone:
// it reads the header, unwraps the media key from its recipient's entry,
// checks the key-check block and decrypts the payload from its blockIndex.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <openssl/types.h>

namespace enctest {

struct RecordView {
    std::uint16_t version = 0;
    std::uint16_t headerLength = 0;
    std::uint32_t payloadLength = 0;
    std::uint64_t blockIndex = 0;
    std::uint32_t keyCount = 0;
    // Key-carrying records only: the package (entries, then the check block).
    std::vector<std::uint8_t> package;
    std::vector<std::uint8_t> ciphertext;
};

// Parses a record; false when its lengths do not fit the format.
bool readRecord(const std::uint8_t* record, std::size_t length, RecordView& view);

// The 20-byte serial field of entry `index` of a package, up to its first zero.
std::string entrySerial(const std::vector<std::uint8_t>& package, std::size_t index);
std::vector<std::uint8_t> entryWrappedKey(const std::vector<std::uint8_t>& package,
                                          std::size_t index);

// The media key that `wrapped` (256 bytes) holds for `privateKey`, or empty.
std::vector<std::uint8_t> unwrapKey(EVP_PKEY* privateKey, const std::vector<std::uint8_t>& wrapped);
// The key-check block a receiver computes for `key`.
std::vector<std::uint8_t> keyCheckOf(const std::vector<std::uint8_t>& key);
// `length` bytes of the record key stream applied to `in` from block `blockIndex`.
std::vector<std::uint8_t> applyKeyStream(const std::vector<std::uint8_t>& key,
                                         std::uint64_t blockIndex,
                                         const std::vector<std::uint8_t>& in);

class RecordReceiver {
public:
    RecordReceiver(EVP_PKEY* privateKey, std::string serialHex);

    // Decrypts one record into `frame`. A key-carrying record supplies the
    // key (found by serial, unwrapped once per wrapped key, and checked); a
    // plain one is read with the last key. False with a message in error()
    // when anything does not match.
    bool open(const std::vector<std::uint8_t>& record, std::vector<std::uint8_t>& frame);
    const std::string& error() const { return lastError; }
    const std::vector<std::uint8_t>& key() const { return mediaKey; }

private:
    bool fail(const std::string& message);

    EVP_PKEY* privateKey;
    std::string serialHex;
    std::vector<std::uint8_t> mediaKey;
    std::map<std::vector<std::uint8_t>, std::vector<std::uint8_t>> unwrapped;
    std::string lastError;
};

}  // namespace enctest
