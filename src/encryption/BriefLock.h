// A mutex for critical sections of a few hundred nanoseconds that several
// threads take at once.
#pragma once

#include <mutex>

namespace Telvar {

// A thread that finds the lock taken tries again for a moment before it
// waits in the kernel: the holder lets go long before a sleeping thread is
// woken, and the sleep and the wake-up (a system call on each side) cost more
// than the critical section itself.
class BriefLock {
public:
    void lock() {
        for (int attempt = 0; attempt < spinAttempts; ++attempt) {
            if (mutex.try_lock()) return;
            relax();
        }
        mutex.lock();
    }
    bool try_lock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

private:
    // A few microseconds: several appends' worth.
    static constexpr int spinAttempts = 64;

    static void relax() {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    std::mutex mutex;
};

}  // namespace Telvar
