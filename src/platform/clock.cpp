// The clocks the library reads, and their replacement in tests.
#include <atomic>

#include "platform/platform.h"
#include "platform/systemclock.h"

namespace Telvar {
namespace platform {

namespace {

std::time_t systemUtcTime() { return std::time(nullptr); }

std::atomic<std::uint64_t (*)()> fileTimeSource{&systemFileTime};
std::atomic<std::time_t (*)()> utcTimeSource{&systemUtcTime};

}  // namespace

std::uint64_t fileTimeNow() { return fileTimeSource.load()(); }
std::time_t utcTimeNow() { return utcTimeSource.load()(); }

void setClocksForTesting(std::uint64_t (*fileTime)(), std::time_t (*utcTime)()) {
    fileTimeSource.store(fileTime != nullptr ? fileTime : &systemFileTime);
    utcTimeSource.store(utcTime != nullptr ? utcTime : &systemUtcTime);
}

}  // namespace platform
}  // namespace Telvar
