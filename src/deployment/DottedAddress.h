// Request address texts to IPv4 addresses in network byte order.
#pragma once

#include <cstdint>
#include <string>

namespace Telvar {

struct AddressRule {
    bool cut;          // drop what follows the first "/", then the first ":"
    bool exactlyFour;  // else at least four "."-parts, of which the first four count
};

// Interface addresses of "Blink" and "SetAddress".
constexpr AddressRule interfaceRule{true, false};
// The other addresses of "SetAddress".
constexpr AddressRule plainRule{false, false};
// The interface of "Scan".
constexpr AddressRule scanRule{true, true};

// False when the text is no strict dotted-decimal address under the rule.
bool dottedToAddress(const std::string& text, AddressRule rule, std::uint32_t& address);

}  // namespace Telvar
