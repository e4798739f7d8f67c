// Allocation failures while a plug-in is loaded or unloaded and while an
// entry's table is bound: nothing leaks, nothing is left half filed, no use
// stays counted, and what a plug-in calls answers its failure value instead of
// letting the exception reach plug-in code.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "PluginFolder.h"
#include "telvar/NetDevice.h"

namespace {

// Armed by a test: the allocation that brings the countdown to 0 fails. Only
// the arming thread's allocations count, so that what other threads of a test
// allocate cannot move the failure.
std::atomic<int> failCountdown{0};
thread_local bool countsHere = false;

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
    if (countsHere && failCountdown > 0 && --failCountdown == 0) throw std::bad_alloc();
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
using testsupport::moduleIsLoaded;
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
// whether it got it; `failed` checks what a failure left, and may free it
// before the allocations still held are counted.
template <typename Attempt, typename Failed>
void failEachAllocation(Attempt attempt, Failed failed) {
    countsHere = true;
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
        SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
        failed();
        EXPECT_EQ(trackedCount(), 0) << "left allocated";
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

// --- loading and unloading ----------------------------------------------------

enum class Outcome { Kept, Refused, Thrown, OutOfMemory };

struct LoadCase {
    const char* plugin;
    int flags;
    Outcome expected;     // once no allocation fails
    std::size_t entries;  // what the kept plug-in files
};

class LoadAllocationTest : public AllocationFailureTest,
                           public ::testing::WithParamInterface<LoadCase> {
protected:
    // A fresh copy per attempt, so that a library left loaded by one attempt
    // cannot hide behind the next.
    std::string freshCopy() {
        return folder.add(GetParam().plugin, "copy" + std::to_string(++copies) + "_" +
                                                 pluginFile(GetParam().plugin));
    }
    Outcome load(const std::string& path) {
        try {
            return manager->loadPlugin(path.c_str(), GetParam().flags) ? Outcome::Kept
                                                                       : Outcome::Refused;
        } catch (const std::bad_alloc&) {
            return Outcome::OutOfMemory;
        } catch (const std::runtime_error&) {
            return Outcome::Thrown;
        }
    }
    std::size_t filed() const {
        return manager->getDeviceStore().enumCameraModels().size() +
               manager->getProtocolStore().enumProtocols().size() +
               manager->getDiscoveryStore().enumDiscoverers().size();
    }

    PluginFolder folder;
    int copies = 0;
};

TEST_P(LoadAllocationTest, AFailedLoadOrUnloadLeavesNoEntryAndNoLibraryBehind) {
    const LoadCase& c = GetParam();
    std::string path = freshCopy();
    failEachAllocation(
        [&] {
            const Outcome outcome = load(path);
            if (outcome == Outcome::OutOfMemory) return false;
            EXPECT_EQ(outcome, c.expected);
            return true;
        },
        [&] {
            EXPECT_EQ(filed(), 0u) << "an entry of a library that is not in the table";
            Telvar::PluginMan::free_instance();
            EXPECT_FALSE(moduleIsLoaded(path)) << "still loaded after the manager went";
            manager = Telvar::PluginMan::get_instance();
            path = freshCopy();
        });
    if (c.expected != Outcome::Kept) {
        EXPECT_EQ(filed(), 0u);
        Telvar::PluginMan::free_instance();
        EXPECT_FALSE(moduleIsLoaded(path));
        manager = Telvar::PluginMan::get_instance();
        return;
    }

    EXPECT_EQ(filed(), c.entries);
    failEachAllocation(
        [&] {
            try {
                return manager->unLoadPlugin(path.c_str()) == 1;
            } catch (const std::bad_alloc&) {
                return false;
            }
        },
        [&] {
            EXPECT_TRUE(moduleIsLoaded(path));
            EXPECT_EQ(filed(), c.entries);
        });
    EXPECT_EQ(filed(), 0u);
    EXPECT_FALSE(moduleIsLoaded(path));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadAllocationTest,
    ::testing::Values(LoadCase{"dev_three_models", Telvar::LoadAll, Outcome::Kept, 3},
                      LoadCase{"textstream_basic", Telvar::LoadAll, Outcome::Kept, 2},
                      LoadCase{"prot_basic", Telvar::LoadAll, Outcome::Kept, 1},
                      LoadCase{"disc_basic", Telvar::LoadAll, Outcome::Kept, 1},
                      LoadCase{"dev_basic", 0, Outcome::Refused, 0},
                      LoadCase{"dev_throwing", Telvar::LoadAll, Outcome::Thrown, 0},
                      LoadCase{"prot_throwing", Telvar::LoadAll, Outcome::Thrown, 0}),
    [](const auto& info) {
        return std::string(info.param.plugin) + "_flags" + std::to_string(info.param.flags);
    });

// Loading refused by the flags while another thread holds a device of one of
// the plug-in's models: a failure on the way out must neither free the
// library under that device nor leave a model filed.
TEST_F(AllocationFailureTest, ARefusedLoadKeepsTheLibraryForADeviceMadeMeanwhile) {
    const std::string plugin = "dev_hold_model_1";
    PluginFolder folder;
    int copies = 0;
    std::string path;
    std::atomic<bool> loadEnded{false};
    INetworkCamera* device = nullptr;
    std::thread creator;
    // Outside the countdown: a fresh copy, and a thread that makes a device
    // of model 0 as soon as it is filed (the load waits for it at model 1).
    const auto prepare = [&] {
        path = folder.add(plugin, "copy" + std::to_string(++copies) + "_" + pluginFile(plugin));
        loadEnded = false;
        device = nullptr;
        creator = std::thread([&] {
            while (device == nullptr && !loadEnded) {
                char model[] = "Model0";
                char address[] = "10.0.0.9";
                device = manager->NDeviceCreate(1, "TestVendor", model, "u", "p", 80, address);
                std::this_thread::yield();
            }
        });
    };
    // The device still drives its plug-in, and nothing of the plug-in stays
    // filed or loaded once the device and the manager are gone.
    const auto check = [&] {
        EXPECT_EQ(manager->EnumDev(nullptr), 0u);
        if (device != nullptr) {
            device->GetId();
            EXPECT_TRUE(moduleIsLoaded(path));
            device->Release();
            delete device;
        }
        Telvar::PluginMan::free_instance();
        EXPECT_FALSE(moduleIsLoaded(path));
        manager = Telvar::PluginMan::get_instance();
    };

    prepare();
    failEachAllocation(
        [&] {
            bool answered = true;
            try {
                EXPECT_FALSE(manager->loadPlugin(path.c_str(), Telvar::LoadProtocol));
            } catch (const std::bad_alloc&) {
                answered = false;
            }
            loadEnded = true;
            creator.join();
            return answered;
        },
        [&] {
            check();
            prepare();
        });
    EXPECT_NE(device, nullptr) << "no device was made while the load ran";
    check();
}

}  // namespace
