// POSIX only: the system and local clocks.
#include <atomic>
#include <chrono>

#include "platform/platform.h"

namespace Telvar {
namespace platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t epochDifference = 11644473600ULL;

std::uint64_t systemFileTime() {
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return epochDifference * 10000000ULL + static_cast<std::uint64_t>(since1970.count() / 100);
}

std::time_t systemLocalTime() { return std::time(nullptr); }

std::atomic<std::uint64_t (*)()> fileTimeSource{&systemFileTime};
std::atomic<std::time_t (*)()> localTimeSource{&systemLocalTime};

}  // namespace

std::uint64_t fileTimeNow() { return fileTimeSource.load()(); }
std::time_t localTimeNow() { return localTimeSource.load()(); }

void setClocksForTesting(std::uint64_t (*fileTime)(), std::time_t (*localTime)()) {
    fileTimeSource.store(fileTime != nullptr ? fileTime : &systemFileTime);
    localTimeSource.store(localTime != nullptr ? localTime : &systemLocalTime);
}

}  // namespace platform
}  // namespace Telvar
