// AES-256-CTR through OpenSSL's EVP interface, the cipher fetched once.
#include "encryption/AesCtr.h"

#include <climits>

#include <openssl/evp.h>

namespace Telvar {

namespace {

// Fetching by name once is much cheaper than resolving EVP_aes_256_ctr() at
// every initialisation. The fetched cipher lives as long as the process.
const EVP_CIPHER* aes256Ctr() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    return cipher;
}

}  // namespace

void AesCtrStream::ContextFree::operator()(EVP_CIPHER_CTX* context) const {
    EVP_CIPHER_CTX_free(context);  // cleanses the expanded key
}

bool AesCtrStream::start(const std::uint8_t* key, const std::uint8_t* counter) {
    context.reset();
    const EVP_CIPHER* cipher = aes256Ctr();
    if (cipher == nullptr) return false;
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> fresh(EVP_CIPHER_CTX_new());
    if (fresh == nullptr) return false;
    if (EVP_EncryptInit_ex(fresh.get(), cipher, nullptr, key, counter) != 1) return false;
    context = std::move(fresh);
    return true;
}

bool AesCtrStream::apply(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    if (context == nullptr || length > static_cast<std::size_t>(INT_MAX)) return false;
    if (length == 0) return true;
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), out, &written, in, static_cast<int>(length)) != 1)
        return false;
    return static_cast<std::size_t>(written) == length;
}

}  // namespace Telvar
