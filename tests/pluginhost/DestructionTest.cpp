// The manager's destruction: the plug-in calls it makes, and what a plug-in
// finds when it calls back in while its library is being freed.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "PluginFolder.h"
#include "Watchdog.h"

namespace {

using testsupport::finishOrDie;
using testsupport::ManagerTest;
using testsupport::moduleIsLoaded;
using testsupport::pluginFile;
using testsupport::PluginFolder;
using testsupport::pluginFunction;

using GetFn = Telvar::ProtInterfWrap* (*)(const char*);
using SetHookFn = void (*)(void (*)(void*), void*);
using SetResultFn = void (*)(int);

// The device plug-in gives its protocol use back from a static destructor,
// which runs as its library is freed (under the loader's lock on Windows);
// its unload hook may first take a protocol it never used.
struct UnloadCase {
    const char* label;
    bool firstUseAtUnload;
};

class UnloadCallbackTest : public ManagerTest, public ::testing::WithParamInterface<UnloadCase> {
protected:
    static void whileUnloading(void* self) {
        auto* test = static_cast<UnloadCallbackTest*>(self);
        test->hookRan = true;
        if (test->GetParam().firstUseAtUnload) test->firstUse = test->get("OtherProtocol");
    }

    GetFn get = nullptr;
    bool hookRan = false;
    Telvar::ProtInterfWrap* firstUse = nullptr;
};

TEST_P(UnloadCallbackTest, FindsLiveRegistriesAndNoFreedLibrary) {
    PluginFolder folder{"dev_release_at_unload", "prot_basic", "prot_other"};
    const std::string device = folder.path(pluginFile("dev_release_at_unload"));
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 3);
    get = pluginFunction<GetFn>(device, "testGetProtocol");
    ASSERT_NE(get("TestProtocol"), nullptr);
    pluginFunction<SetHookFn>(device, "testSetUnloadHook")(&whileUnloading, this);

    Telvar::PluginMan::free_instance();
    manager = nullptr;

    EXPECT_TRUE(hookRan);
    // The manager is going: no new use is handed out, since the protocol's
    // library may be gone already.
    EXPECT_EQ(firstUse, nullptr);
    for (const char* plugin : {"dev_release_at_unload", "prot_basic", "prot_other"})
        EXPECT_FALSE(moduleIsLoaded(folder.path(pluginFile(plugin)))) << plugin;
}

INSTANTIATE_TEST_SUITE_P(Callbacks, UnloadCallbackTest,
                         ::testing::Values(UnloadCase{"giveBack", false},
                                           UnloadCase{"firstUse", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A discovery method called once is released at destruction; its "DRelease"
// calls back into the library, which must hold no lock of its own meanwhile.
struct ReleaseCase {
    const char* label;
    std::function<int(Telvar::PluginMan&)> callBack;
    int answer;
};

class ReleaseCallbackTest : public ManagerTest,
                            public ::testing::WithParamInterface<ReleaseCase> {
protected:
    static void whileReleasing(void* self) {
        auto* test = static_cast<ReleaseCallbackTest*>(self);
        test->answers.push_back(test->GetParam().callBack(*test->manager));
    }

    std::vector<int> answers;
};

const std::uint32_t interfaces[1] = {0x0A000001};

TEST_P(ReleaseCallbackTest, DReleaseMayCallBackIntoTheLibrary) {
    PluginFolder folder{"discovery_basic"};
    const std::string path = folder.path(pluginFile("discovery_basic"));
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 1);
    pluginFunction<SetResultFn>(path, "testSetResult")(7);
    ASSERT_EQ(manager->sendBlink("TestDiscovery", "device", interfaces, 1), 7);
    pluginFunction<SetHookFn>(path, "testSetReleaseHook")(&whileReleasing, this);

    std::future<void> destroyed =
        std::async(std::launch::async, [] { Telvar::PluginMan::free_instance(); });
    finishOrDie(destroyed, "the manager's destruction");
    manager = nullptr;

    EXPECT_EQ(answers, std::vector<int>{GetParam().answer});
    EXPECT_FALSE(moduleIsLoaded(path));
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, ReleaseCallbackTest,
    ::testing::Values(
        ReleaseCase{"listing",
                    [](Telvar::PluginMan& m) {
                        return static_cast<int>(m.getDiscoveryStore().enumDiscoverers().size());
                    },
                    1},
        ReleaseCase{"blink",
                    [](Telvar::PluginMan& m) {
                        return m.sendBlink("TestDiscovery", "device", interfaces, 1);
                    },
                    7}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
