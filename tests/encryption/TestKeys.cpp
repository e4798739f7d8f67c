// Test keys and certificates, made with OpenSSL in the test process.
#include "TestKeys.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace enctest {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

EVP_PKEY* madeOnce(const std::string& name, EVP_PKEY* (*make)()) {
    static std::mutex lock;
    static std::map<std::string, KeyPtr> keys;
    std::lock_guard<std::mutex> guard(lock);
    KeyPtr& key = keys[name];
    if (key == nullptr) key.reset(make());
    if (key == nullptr) throw std::runtime_error("key generation failed: " + name);
    return key.get();
}

}  // namespace

EVP_PKEY* rsaKey(int index) {
    return madeOnce("rsa2048-" + std::to_string(index), [] { return EVP_RSA_gen(2048); });
}

EVP_PKEY* rsa1024Key() {
    return madeOnce("rsa1024", [] { return EVP_RSA_gen(1024); });
}

EVP_PKEY* ecKey() {
    return madeOnce("ec", [] { return EVP_EC_gen("P-256"); });
}

std::string certificatePem(EVP_PKEY* key, const std::string& serialHex) {
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    BIGNUM* serial = nullptr;
    if (certificate == nullptr || BN_hex2bn(&serial, serialHex.c_str()) == 0)
        throw std::runtime_error("certificate");
    const bool serialSet = BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate.get()));
    BN_free(serial);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const auto* commonName = reinterpret_cast<const unsigned char*>("telvar test recipient");
    if (!serialSet || X509_set_version(certificate.get(), 2) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, commonName, -1, -1, 0) != 1 ||
        X509_set_issuer_name(certificate.get(), name) != 1 ||
        X509_sign(certificate.get(), key, EVP_sha256()) <= 0)
        throw std::runtime_error("certificate");

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (bio == nullptr || PEM_write_bio_X509(bio.get(), certificate.get()) != 1)
        throw std::runtime_error("certificate");
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace enctest
