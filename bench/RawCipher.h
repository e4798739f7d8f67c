// The raw cipher rate the engine's benchmarks compare against: AES-256-CTR by
// EVP_EncryptUpdate on one thread, with nothing of the engine around it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <openssl/evp.h>

namespace benchsupport {

// The best of a few raw cipher runs over `bytes`, in calls of one buffer.
inline double rawSeconds(std::size_t bytes, std::size_t bufferBytes) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> in(bufferBytes, 0x5A), out(bufferBytes);
    const std::uint8_t key[32] = {1};
    const std::uint8_t counterBlock[16] = {};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    double best = 0;
    if (cipher != nullptr && context != nullptr &&
        EVP_EncryptInit_ex(context, cipher, nullptr, key, counterBlock) == 1) {
        for (int run = 0; run < 5; ++run) {
            const Clock::time_point start = Clock::now();
            for (std::size_t done = 0; done < bytes; done += bufferBytes) {
                int written = 0;
                EVP_EncryptUpdate(context, out.data(), &written, in.data(),
                                  static_cast<int>(std::min(bufferBytes, bytes - done)));
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (run == 0 || seconds < best) best = seconds;
        }
    }
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
    return best;
}

}  // namespace benchsupport
