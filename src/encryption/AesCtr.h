// An AES-256-CTR key stream over OpenSSL whose counter carries from one call
// to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <openssl/types.h>

namespace Telvar {

class AesCtrStream {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t counterLength = 16;

    // Starts a new key stream at the counter block `counter` (16 bytes) under
    // `key` (32 bytes), dropping any earlier one. False when OpenSSL refuses.
    bool start(const std::uint8_t* key, const std::uint8_t* counter);
    // Encrypts (or decrypts: it is the same) `length` bytes of `in` into
    // `out`. False without a started stream or when OpenSSL refuses.
    bool apply(const std::uint8_t* in, std::uint8_t* out, std::size_t length);
    void stop() { context.reset(); }
    bool started() const { return context != nullptr; }

private:
    struct ContextFree {
        void operator()(EVP_CIPHER_CTX* context) const;
    };
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context;
};

}  // namespace Telvar
