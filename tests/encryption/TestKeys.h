// Recipient keys and self-signed certificates made for the tests with
// OpenSSL.
#pragma once

#include <string>

#include <openssl/types.h>

namespace enctest {

// 2048-bit RSA key pairs, made once per process; index 0, 1, ...
EVP_PKEY* rsaKey(int index);
// Keys that a key package entry has no room for.
EVP_PKEY* rsa1024Key();
EVP_PKEY* ecKey();

// A self-signed certificate of `key` with the serial number `serialHex`, as
// PEM text.
std::string certificatePem(EVP_PKEY* key, const std::string& serialHex);

}  // namespace enctest
