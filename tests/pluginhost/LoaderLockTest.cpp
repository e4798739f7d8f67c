// The system loader holds its own lock while a plug-in's static destructors
// run, and symbol look-ups take that lock too: a look-up made under a library
// lock that the destructor needs would deadlock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "PluginFolder.h"
#include "Watchdog.h"

namespace {

using testsupport::ManagerTest;
using testsupport::moduleIsLoaded;
using testsupport::pluginFile;
using testsupport::PluginFolder;
using testsupport::pluginFunction;

using GetFn = Telvar::ProtInterfWrap* (*)(const char*);
using SetUnloadHookFn = void (*)(void (*)(void*), void*);

using testsupport::finishOrDie;

class LoaderLockTest : public ManagerTest {
protected:
    // Runs inside the plug-in's static destructor, under the loader's lock:
    // another thread now makes the first use of a protocol, which binds it.
    static void whileUnloading(void* self) {
        auto* test = static_cast<LoaderLockTest*>(self);
        test->firstUse = std::async(std::launch::async, [test] {
            return Telvar::getProtocol(test->manager, "OtherProtocol");
        });
        // Long enough for that thread to reach its symbol look-ups.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    std::future<Telvar::ProtInterfWrap*> firstUse;
};

TEST_F(LoaderLockTest, GiveBackFromAStaticDestructorMeetsAFirstUse) {
    PluginFolder folder{"dev_release_at_unload", "prot_basic", "prot_other"};
    const std::string device = folder.path(pluginFile("dev_release_at_unload"));
    const std::string protocol = folder.path(pluginFile("prot_basic"));
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 3);
    ASSERT_NE(pluginFunction<GetFn>(device, "testGetProtocol")("TestProtocol"), nullptr);
    pluginFunction<SetUnloadHookFn>(device, "testSetUnloadHook")(&whileUnloading, this);

    std::future<std::uint16_t> unload = std::async(std::launch::async, [&] {
        return manager->unLoadPlugin(device.c_str());
    });
    finishOrDie(unload, "unloading");
    EXPECT_EQ(unload.get(), 1);
    EXPECT_FALSE(moduleIsLoaded(device));
    ASSERT_TRUE(firstUse.valid());
    finishOrDie(firstUse, "the first use");
    EXPECT_NE(firstUse.get(), nullptr);

    // The destructor gave its use back; the first use is still held.
    EXPECT_EQ(manager->unLoadPlugin(protocol.c_str()), 1);
    Telvar::releaseProtocol(manager, "OtherProtocol");
}

}  // namespace
