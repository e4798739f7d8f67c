// Certificates read through OpenSSL and media keys wrapped with RSA-OAEP.
#include "encryption/KeyPackage.h"

#include <climits>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "telvar/EncryptionFormat.h"

namespace Telvar {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BnFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

// A key package entry has room for exactly one 2048-bit RSA block.
bool fitsKeyPackage(EVP_PKEY* key) {
    return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA &&
           EVP_PKEY_get_size(key) == static_cast<int>(EncFormat::wrappedKeyLength);
}

bool serialText(X509* certificate, std::string& text) {
    std::unique_ptr<BIGNUM, BnFree> number(
        ASN1_INTEGER_to_BN(X509_get_serialNumber(certificate), nullptr));
    if (number == nullptr) return false;
    char* hex = BN_bn2hex(number.get());
    if (hex == nullptr) return false;
    text = hex;
    OPENSSL_free(hex);
    return true;
}

}  // namespace

void RecipientKey::KeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

RecipientList readRecipients(const std::vector<std::string>& texts) {
    RecipientList list;
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        if (bio == nullptr || text.size() > static_cast<std::size_t>(INT_MAX) ||
            BIO_write(bio.get(), text.data(), static_cast<int>(text.size())) <= 0) {
            ++list.unusableTexts;
            continue;
        }
        std::unique_ptr<X509, X509Free> certificate(
            PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        RecipientKey recipient;
        if (certificate != nullptr) recipient.key.reset(X509_get_pubkey(certificate.get()));
        if (recipient.key == nullptr || !fitsKeyPackage(recipient.key.get()) ||
            !serialText(certificate.get(), recipient.serialHex)) {
            // What OpenSSL queued about this text must not surface elsewhere.
            ERR_clear_error();
            ++list.unusableTexts;
            continue;
        }
        list.recipients.push_back(std::move(recipient));
    }
    return list;
}

bool wrapMediaKey(EVP_PKEY* recipient, const std::uint8_t* mediaKey, std::size_t length,
                  std::uint8_t* out) {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> context(EVP_PKEY_CTX_new(recipient, nullptr));
    if (context == nullptr || EVP_PKEY_encrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha1()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha1()) <= 0)
        return false;
    std::size_t needed = 0;
    if (EVP_PKEY_encrypt(context.get(), nullptr, &needed, mediaKey, length) <= 0 ||
        needed != EncFormat::wrappedKeyLength)
        return false;
    std::size_t written = needed;
    return EVP_PKEY_encrypt(context.get(), out, &written, mediaKey, length) > 0 &&
           written == EncFormat::wrappedKeyLength;
}

}  // namespace Telvar
