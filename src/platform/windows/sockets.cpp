// Windows only: Windows Sockets, started while the library is loaded, and
// IPv4 address text.
#include <winsock2.h>

#include <cstring>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

namespace {

// Constructed when the DLL (or a program linking the library) loads and
// destroyed when it unloads.
class SocketLibrary {
public:
    SocketLibrary() {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
    }
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    ~SocketLibrary() {
        if (started) WSACleanup();
    }

private:
    bool started = false;
};

const SocketLibrary socketLibrary;

}  // namespace

// Four decimal parts of 0..255 without leading zeros, as inet_pton takes them;
// the system's inet_addr would also take octal, hexadecimal and short forms.
bool parseIPv4(const char* text, std::uint32_t& networkOrder) {
    if (text == nullptr) return false;
    unsigned char bytes[4] = {};
    int part = 0;
    const char* at = text;
    while (true) {
        if (*at < '0' || *at > '9') return false;
        unsigned value = 0;
        const char* start = at;
        while (*at >= '0' && *at <= '9') {
            if (at - start == 3) return false;
            value = value * 10 + static_cast<unsigned>(*at - '0');
            ++at;
        }
        if (value > 255 || (*start == '0' && at - start > 1)) return false;
        bytes[part++] = static_cast<unsigned char>(value);
        if (part == 4) break;
        if (*at != '.') return false;
        ++at;
    }
    if (*at != '\0') return false;
    // The first number goes to the lowest-addressed byte: network order.
    std::memcpy(&networkOrder, bytes, sizeof networkOrder);
    return true;
}

std::string formatIPv4(std::uint32_t networkOrder) {
    in_addr address{};
    address.s_addr = networkOrder;
    const char* text = inet_ntoa(address);
    return text != nullptr ? text : "";
}

}  // namespace platform
}  // namespace Telvar
