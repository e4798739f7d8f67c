// One media key: the AES-256 key, its initial counter block and its key
// package.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "encryption/KeyPackage.h"

namespace Telvar {

// (serial text, wrapped key) per recipient, handed back to the host.
using WrappedKeyList = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

struct AES_Setting {
    // 32 zero key bytes, the initial counter block, no package.
    AES_Setting();
    // Cleanses the key bytes.
    ~AES_Setting();
    AES_Setting(const AES_Setting&) = delete;
    AES_Setting& operator=(const AES_Setting&) = delete;

    // Makes a random key with its key-check block and its package for
    // `recipients` (at most EncFormat::maxRecipients), and appends one pair
    // per recipient to `pairs`. False, with nothing appended, when any step
    // fails.
    bool generate(const std::vector<RecipientKey>& recipients, WrappedKeyList& pairs);
    // 0 with the 16-byte key-check block of `key` in `block`; non-zero when
    // the cipher refuses.
    int makeKeyCheck(std::vector<std::uint8_t>& block) const;
    // The key's first counter block: the fixed bytes, then a zero counter.
    void resetIV();

    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> keyPackage;
};

}  // namespace Telvar
