// The clocks the library reads, and their replacement in tests.
#include <atomic>

#include "platform/platform.h"
#include "platform/systemclock.h"

namespace Telvar {
namespace platform {

namespace {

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
