// A watchdog for tests whose failure is a deadlock: it fails the test and ends
// the process instead of letting the suite hang.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace testsupport {

// A deadlock cannot be undone: fail and end the process rather than hang.
// Windows ends a process normally under the loader's lock, which the
// deadlocked unload may hold, so there the process is terminated.
template <typename T>
void finishOrDie(std::future<T>& done, const char* what) {
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    ADD_FAILURE() << what << " did not finish: deadlock";
    std::fprintf(stderr, "%s did not finish: deadlock\n", what);
    std::fflush(stderr);
#if defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 1);
#endif
    std::_Exit(1);
}

}  // namespace testsupport
