// The recipients of the media keys, read from PEM certificates, and the
// RSA-OAEP wrapping of a media key for one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <openssl/types.h>

namespace Telvar {

struct RecipientKey {
    struct KeyFree {
        void operator()(EVP_PKEY* key) const;
    };

    // The certificate's serial number as BN_bn2hex writes it.
    std::string serialHex;
    // The certificate's public key, an RSA key whose OAEP blocks fill a key
    // package entry exactly (256 bytes).
    std::unique_ptr<EVP_PKEY, KeyFree> key;
};

// The recipients read from PEM texts, and how many non-empty texts gave
// none.
struct RecipientList {
    std::vector<RecipientKey> recipients;
    std::size_t unusableTexts = 0;
};

// The recipients of `texts`, all passed through one memory BIO: after each
// non-empty text the next certificate is read from it, so a text holding two
// certificates supplies its second one in place of the next text's first.
// A read that yields no certificate, or one whose key is not such an RSA key,
// adds no recipient and counts as unusable; an empty text is passed over.
RecipientList readRecipients(const std::vector<std::string>& texts);

// Wraps the `length` bytes of `mediaKey` for `recipient` with PKCS #1 OAEP
// (SHA-1, MGF1-SHA-1, empty label) into the 256 bytes at `out`. False when
// OpenSSL refuses or the block is not 256 bytes long.
bool wrapMediaKey(EVP_PKEY* recipient, const std::uint8_t* mediaKey, std::size_t length,
                  std::uint8_t* out);

}  // namespace Telvar
