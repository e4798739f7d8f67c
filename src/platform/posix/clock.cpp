// POSIX only: the system clock.
#include <chrono>

#include "platform/systemclock.h"

namespace Telvar {
namespace platform {

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t epochDifference = 11644473600ULL;
}  // namespace

std::uint64_t systemFileTime() {
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return epochDifference * 10000000ULL + static_cast<std::uint64_t>(since1970.count() / 100);
}

}  // namespace platform
}  // namespace Telvar
