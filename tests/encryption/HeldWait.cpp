// Stands in for pthread_cond_clockwait, the timed wait of std::condition_variable
// with the steady clock, and holds the armed thread before the real wait.
#include "HeldWait.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <thread>

namespace enctest {

namespace {

// The pthread_cond_clockwait defined below takes calls meant for the C library's function, runs
// holdIfArmed and then forwards them. A test arms its own thread with holdNextTimedWait; another
// thread polls awaitHeldWait, notifies, and calls releaseHeldWait. These globals describe a single
// hold, so two threads cannot be armed at once.
std::atomic<bool> armed{false};
pthread_t armedThread;  // written before `armed` is set
std::chrono::milliseconds holdLimit{0};
std::atomic<bool> held{false};
std::atomic<bool> released{false};

void holdIfArmed() {
    if (!armed.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), armedThread))
        return;
    // Disarming first makes one arming hold one wait. `released` is cleared before `held` is set,
    // so a release sent after awaitHeldWait returns true is not wiped out.
    armed.store(false);
    released.store(false);
    held.store(true);
    const auto until = std::chrono::steady_clock::now() + holdLimit;
    while (!released.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    held.store(false);
}

}  // namespace

void holdNextTimedWait(std::chrono::milliseconds longest) {
    armedThread = pthread_self();
    holdLimit = longest;
    armed.store(true, std::memory_order_release);
}

bool awaitHeldWait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!held.load())
        if (std::chrono::steady_clock::now() >= until) return false;
        else std::this_thread::yield();
    return true;
}

void releaseHeldWait() { released.store(true); }

}  // namespace enctest

extern "C" int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                      clockid_t clock, const struct timespec* until) {
    using Wait = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
    // RTLD_NEXT looks past this object; finding this definition again would recurse forever.
    static const auto real = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "pthread_cond_clockwait"));
    enctest::holdIfArmed();
    return real(cond, mutex, clock, until);
}
