// POSIX only: IPv4 address text.
#include <arpa/inet.h>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

bool parseIPv4(const char* text, std::uint32_t& networkOrder) {
    in_addr address{};
    if (text == nullptr || inet_pton(AF_INET, text, &address) != 1) return false;
    networkOrder = address.s_addr;
    return true;
}

std::string formatIPv4(std::uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = networkOrder;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace platform
}  // namespace Telvar
