// Making a media key: random bytes, the key check and the key package.
#include "encryption/AesSetting.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "encryption/AesCtr.h"
#include "telvar/EncryptionFormat.h"

namespace Telvar {

AES_Setting::AES_Setting() : key(EncFormat::mediaKeyLength, 0) { resetIV(); }

AES_Setting::~AES_Setting() { OPENSSL_cleanse(key.data(), key.size()); }

void AES_Setting::resetIV() {
    iv.assign(EncFormat::counterBlockLength, 0);
    std::copy(std::begin(EncFormat::ivFixedBytes), std::end(EncFormat::ivFixedBytes), iv.begin());
}

int AES_Setting::makeKeyCheck(std::vector<std::uint8_t>& block) const {
    AesCtrStream stream;
    if (!stream.start(key.data(), EncFormat::keyCheckCounterBlock)) return 1;
    block.assign(EncFormat::keyCheckLength, 0);
    return stream.apply(EncFormat::keyCheckText, block.data(), block.size()) ? 0 : 1;
}

bool AES_Setting::generate(const std::vector<RecipientKey>& recipients, WrappedKeyList& pairs) {
    if (recipients.size() > EncFormat::maxRecipients) return false;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
    std::vector<std::uint8_t> check;
    if (makeKeyCheck(check) != 0) return false;

    std::vector<std::uint8_t> package(EncFormat::keyPackageLength(recipients.size()), 0);
    WrappedKeyList made;
    made.reserve(recipients.size());
    std::uint8_t* entry = package.data();
    for (const RecipientKey& recipient : recipients) {
        std::vector<std::uint8_t> wrapped(EncFormat::wrappedKeyLength);
        if (!wrapMediaKey(recipient.key.get(), key.data(), key.size(), wrapped.data()))
            return false;
        const std::size_t serialBytes =
            std::min(recipient.serialHex.size(), EncFormat::serialLength);
        std::memcpy(entry + offsetof(KeyPackageEntry, serial), recipient.serialHex.data(),
                    serialBytes);
        std::memcpy(entry + offsetof(KeyPackageEntry, wrappedKey), wrapped.data(),
                    wrapped.size());
        made.emplace_back(recipient.serialHex, std::move(wrapped));
        entry += sizeof(KeyPackageEntry);
    }
    std::copy(check.begin(), check.end(), entry);

    keyPackage = std::move(package);
    pairs.insert(pairs.end(), std::make_move_iterator(made.begin()),
                 std::make_move_iterator(made.end()));
    return true;
}

}  // namespace Telvar
