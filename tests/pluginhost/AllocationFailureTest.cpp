// Allocation failures while an entry's table is bound: nothing leaks, no use
// stays counted, and what a plug-in calls answers its failure value instead of
// letting the exception reach plug-in code.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "PluginFolder.h"

namespace {

// Armed by a test: the allocation that brings the countdown to 0 fails.
std::atomic<int> failCountdown{0};

// The allocations made while an attempt runs and not yet freed. Memory that
// another module allocated may be freed here too (the MinGW runtime DLL keeps
// its own allocator), so frees of unknown blocks are ignored.
constexpr int maxTracked = 4096;
void* tracked[maxTracked];
std::atomic<bool> tracking{false};
std::atomic_flag trackedLock = ATOMIC_FLAG_INIT;

struct TrackedGuard {
    TrackedGuard() {
        while (trackedLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~TrackedGuard() { trackedLock.clear(std::memory_order_release); }
};

void track(void* memory) {
    TrackedGuard guard;
    for (void*& slot : tracked)
        if (slot == nullptr) {
            slot = memory;
            return;
        }
}

void untrack(void* memory) {
    TrackedGuard guard;
    for (void*& slot : tracked)
        if (slot == memory) slot = nullptr;
}

int trackedCount() {
    TrackedGuard guard;
    int count = 0;
    for (void* slot : tracked) count += slot != nullptr;
    return count;
}

void clearTracked() {
    TrackedGuard guard;
    for (void*& slot : tracked) slot = nullptr;
}

void* allocate(std::size_t size) {
    if (failCountdown > 0 && --failCountdown == 0) throw std::bad_alloc();
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) throw std::bad_alloc();
    if (tracking) track(memory);
    return memory;
}

void deallocate(void* memory) {
    if (memory == nullptr) return;
    untrack(memory);
    std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept { deallocate(memory); }
void operator delete[](void* memory) noexcept { deallocate(memory); }
void operator delete(void* memory, std::size_t) noexcept { deallocate(memory); }
void operator delete[](void* memory, std::size_t) noexcept { deallocate(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { deallocate(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { deallocate(memory); }

namespace {

using testsupport::ManagerTest;
using testsupport::pluginFile;
using testsupport::PluginFolder;

class AllocationFailureTest : public ManagerTest {
protected:
    void TearDown() override {
        failCountdown = 0;
        ManagerTest::TearDown();
    }
};

// Fails each allocation of `attempt` in turn, the first, the second and so on,
// until one attempt gets through. `attempt` gives back what it got and answers
// whether it got it; `failed` checks what a failure left.
template <typename Attempt, typename Failed>
void failEachAllocation(Attempt attempt, Failed failed) {
    for (int n = 1; n < 10000; ++n) {
        clearTracked();
        failCountdown = n;
        tracking = true;
        const bool succeeded = attempt();
        tracking = false;
        const bool armed = failCountdown > 0;
        failCountdown = 0;
        if (succeeded && armed) return;  // no allocation was left to fail
        if (succeeded) continue;         // the failure was absorbed on the way
        EXPECT_EQ(trackedCount(), 0) << "left allocated when allocation " << n << " failed";
        failed();
    }
    ADD_FAILURE() << "never got through";
}

TEST_F(AllocationFailureTest, BindingAModelLeaksNothing) {
    PluginFolder folder{"dev_basic"};
    ASSERT_TRUE(manager->loadPlugin(folder.path(pluginFile("dev_basic")).c_str(), Telvar::LoadAll));
    Telvar::CameraRef* model = manager->getDeviceStore().GetCameraRef("TestVendor", "Model0");
    ASSERT_NE(model, nullptr);

    failEachAllocation(
        [&] {
            try {
                if (model->acquire() == nullptr) return false;
            } catch (const std::bad_alloc&) {
                return false;
            }
            model->release();
            return true;
        },
        [&] { EXPECT_EQ(model->getUseCount(), 0); });
    EXPECT_EQ(model->getUseCount(), 0);
}

TEST_F(AllocationFailureTest, FirstUseOfAProtocolAnswersNull) {
    PluginFolder folder{"prot_basic"};
    ASSERT_TRUE(manager->loadPlugin(folder.path(pluginFile("prot_basic")).c_str(), Telvar::LoadAll));
    Telvar::ProtocolRef* entry = manager->protocols().findProtocol("TestProtocol");
    ASSERT_NE(entry, nullptr);

    failEachAllocation(
        [&] {
            if (Telvar::getProtocol(manager, "TestProtocol") == nullptr) return false;
            Telvar::releaseProtocol(manager, "TestProtocol");
            return true;
        },
        [&] { EXPECT_EQ(entry->getUseCount(), 0); });
    EXPECT_EQ(entry->getUseCount(), 0);
}

}  // namespace
