// The test receiver: OpenSSL and the published record constants only.
#include "RecordReceiver.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "telvar/EncryptionFormat.h"

namespace enctest {

namespace {

using Telvar::KeyPackageEntry;
namespace Fmt = Telvar::EncFormat;

// Parses, unlocks and decrypts records independently of the engine. RecordReceiver::open runs the
// whole path: readRecord splits the bytes, the entry helpers find the recipient's wrapped key,
// unwrapKey recovers the media key, keyCheckOf confirms it and applyKeyStream decrypts the
// payload. The receiver keeps the last confirmed key, so a key-carrying record has to be opened
// before the plain ones that depend on it.
template <typename T>
T loadLittleEndian(const std::uint8_t* at) {
    T value = 0;
    // Bytes 0x40 0x01 give 0x40 + (0x01 << 8) = 320. The cast comes before the shift because a
    // 64-bit field shifts by up to 56, too far for an int.
    for (std::size_t byte = 0; byte < sizeof(T); ++byte)
        value |= static_cast<T>(static_cast<T>(at[byte]) << (8 * byte));
    return value;
}

// AES-256 in counter mode; the same operation encrypts and decrypts. Failure gives an empty
// vector, as does an empty input, so callers have to compare sizes.
std::vector<std::uint8_t> ctr(const std::vector<std::uint8_t>& key, const std::uint8_t* counter,
                              const std::uint8_t* in, std::size_t length) {
    std::vector<std::uint8_t> out(length);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    int written = 0;
    // The key size is tested first because OpenSSL reads 32 bytes without knowing the vector's
    // length. An empty input skips the update, as it has no bytes to process.
    if (key.size() != 32 || context == nullptr ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, key.data(), counter) != 1 ||
        (length != 0 && (EVP_DecryptUpdate(context.get(), out.data(), &written, in,
                                           static_cast<int>(length)) != 1 ||
                         static_cast<std::size_t>(written) != length)))
        return {};
    return out;
}

}  // namespace

// On false the view may already hold some of the fields, so it must not be used.
bool readRecord(const std::uint8_t* record, std::size_t length, RecordView& view) {
    if (length < sizeof(Telvar::EncRecordHeader)) return false;
    view.version = loadLittleEndian<std::uint16_t>(record + 0);
    view.headerLength = loadLittleEndian<std::uint16_t>(record + 2);
    view.payloadLength = loadLittleEndian<std::uint32_t>(record + 4);
    view.blockIndex = loadLittleEndian<std::uint64_t>(record + 8);
    view.keyCount = loadLittleEndian<std::uint32_t>(record + 16);
    // Widened before adding, since a sum in 32 bits could wrap for a large payloadLength. The
    // match must be exact: trailing bytes are refused too.
    if (length != std::size_t{view.headerLength} + view.payloadLength) return false;
    // An empty package is how open() recognises a plain record, so nothing may remain from an
    // earlier use of the view.
    view.package.clear();
    if (view.headerLength != Fmt::plainHeaderLength) {
        const std::size_t packageLength = Fmt::keyPackageLength(view.keyCount);
        // keyCount and headerLength must agree: one entry gives 320, none gives 48.
        if (view.headerLength != Fmt::keyHeaderLength(packageLength)) return false;
        view.package.assign(record + Fmt::keyPackageOffset,
                            record + Fmt::keyPackageOffset + packageLength);
    } else if (view.keyCount != 0) {
        return false;
    }
    view.ciphertext.assign(record + view.headerLength, record + length);
    return true;
}

std::string entrySerial(const std::vector<std::uint8_t>& package, std::size_t index) {
    const auto* field = reinterpret_cast<const char*>(package.data() + index * sizeof(KeyPackageEntry));
    // A serial that fills the field has no terminating zero, so the search stops at the field's
    // end.
    return std::string(field, strnlen(field, Fmt::serialLength));
}

std::vector<std::uint8_t> entryWrappedKey(const std::vector<std::uint8_t>& package,
                                          std::size_t index) {
    const std::uint8_t* at = package.data() + index * sizeof(KeyPackageEntry) +
                             offsetof(KeyPackageEntry, wrappedKey);
    return std::vector<std::uint8_t>(at, at + Fmt::wrappedKeyLength);
}

// Padding and both digests must equal the sender's, and OpenSSL accepts these settings only after
// the decrypt init.
std::vector<std::uint8_t> unwrapKey(EVP_PKEY* privateKey, const std::vector<std::uint8_t>& wrapped) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new(privateKey, nullptr), &EVP_PKEY_CTX_free);
    std::vector<std::uint8_t> key(512);
    // Goes in as the room available and comes back as the key's real length.
    std::size_t length = key.size();
    if (context == nullptr || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha1()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha1()) <= 0 ||
        EVP_PKEY_decrypt(context.get(), key.data(), &length, wrapped.data(), wrapped.size()) <= 0)
        return {};
    key.resize(length);
    return key;
}

std::vector<std::uint8_t> keyCheckOf(const std::vector<std::uint8_t>& key) {
    return ctr(key, Fmt::keyCheckCounterBlock, Fmt::keyCheckText, Fmt::keyCheckLength);
}

std::vector<std::uint8_t> applyKeyStream(const std::vector<std::uint8_t>& key,
                                         std::uint64_t blockIndex,
                                         const std::vector<std::uint8_t>& in) {
    std::uint8_t counter[16];
    std::memcpy(counter, Fmt::ivFixedBytes, 8);
    // The block number fills the last 8 bytes, highest byte first: block 20 ends in 0x14. Counter
    // mode then counts up from there for each 16 bytes.
    for (int byte = 0; byte < 8; ++byte)
        counter[8 + byte] = static_cast<std::uint8_t>(blockIndex >> (8 * (7 - byte)));
    return ctr(key, counter, in.data(), in.size());
}

// The private key is borrowed and must outlive the receiver.
RecordReceiver::RecordReceiver(EVP_PKEY* privateKey, std::string serialHex)
    : privateKey(privateKey), serialHex(std::move(serialHex)) {}

bool RecordReceiver::fail(const std::string& message) {
    lastError = message;
    return false;
}

bool RecordReceiver::open(const std::vector<std::uint8_t>& record,
                          std::vector<std::uint8_t>& frame) {
    RecordView view;
    if (!readRecord(record.data(), record.size(), view)) return fail("malformed record");
    if (view.version != 1) return fail("version");
    if (!view.package.empty()) {
        // Entries hold at most 20 characters of the serial, so a longer one is cut to match.
        const std::string wanted = serialHex.substr(0, Fmt::serialLength);
        std::size_t entry = 0;
        while (entry < view.keyCount && entrySerial(view.package, entry) != wanted) ++entry;
        if (entry == view.keyCount) return fail("no entry for the recipient");
        const std::vector<std::uint8_t> wrapped = entryWrappedKey(view.package, entry);
        auto known = unwrapped.find(wrapped);
        // An unwrapping that failed is stored too, as an empty key, and fails the size check again
        // next time.
        if (known == unwrapped.end())
            known = unwrapped.emplace(wrapped, unwrapKey(privateKey, wrapped)).first;
        std::vector<std::uint8_t> key = known->second;
        if (key.size() != Fmt::mediaKeyLength) return fail("unwrapping");
        const std::vector<std::uint8_t> check(view.package.end() - Fmt::keyCheckLength,
                                              view.package.end());
        // Checked before mediaKey is replaced, so a rejected record leaves the previous key in
        // use.
        if (keyCheckOf(key) != check) return fail("key check");
        mediaKey = std::move(key);
    }
    if (mediaKey.empty()) return fail("no key yet");
    frame = applyKeyStream(mediaKey, view.blockIndex, view.ciphertext);
    // A failed decryption returns no bytes, which shows here for any payload that is not empty.
    if (frame.size() != view.payloadLength) return fail("decryption");
    return true;
}

}  // namespace enctest
