// Windows only: the system clock.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/systemclock.h"

namespace Telvar {
namespace platform {

std::uint64_t systemFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace platform
}  // namespace Telvar
