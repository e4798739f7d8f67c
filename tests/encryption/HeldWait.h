// Holds one thread's next timed condition wait between the waiter's test of
// its condition and the wait itself, so that a test can notify into that
// window. Linux only: it stands in for the C library's timed wait.
#pragma once

#include <chrono>

namespace enctest {

// The calling thread's next timed condition wait is held from its start
// until releaseHeldWait() or until `longest` has passed; the waiter holds
// its mutex meanwhile, as it does between its test and its wait.
void holdNextTimedWait(std::chrono::milliseconds longest = std::chrono::milliseconds(250));
// True once the thread is held, false if it is not held within `timeout`.
bool awaitHeldWait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
void releaseHeldWait();

}  // namespace enctest
