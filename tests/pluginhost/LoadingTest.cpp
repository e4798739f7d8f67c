// Loading and unloading plug-ins: versions, kinds, flags, counts and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "PluginFolder.h"

namespace {

using testsupport::callLogOf;
using testsupport::ManagerTest;
using testsupport::moduleIsLoaded;
using testsupport::PluginFolder;
using testsupport::pluginFile;
using Telvar::PluginMan;

class LoadingTest : public ManagerTest {
protected:
    std::size_t modelCount() const { return manager->getDeviceStore().enumCameraModels().size(); }
};

// One plug-in, one set of flags: is it kept, and what does it leave filed?
struct KindCase {
    const char* plugin;
    int flags;
    bool kept;
    std::size_t models;
    std::size_t protocols;
    std::size_t discoveries;
};

class KindAndFlagsTest : public LoadingTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindAndFlagsTest, KeepsOnlyWhatTheFlagsAdmit) {
    const KindCase& c = GetParam();
    PluginFolder folder{c.plugin};
    const std::string path = folder.path(pluginFile(c.plugin));

    EXPECT_EQ(manager->loadPlugin(path.c_str(), c.flags), c.kept);
    EXPECT_EQ(moduleIsLoaded(path), c.kept);
    EXPECT_EQ(modelCount(), c.models);
    EXPECT_EQ(manager->getProtocolStore().enumProtocols().size(), c.protocols);
    EXPECT_EQ(manager->getDiscoveryStore().enumDiscoverers().size(), c.discoveries);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindAndFlagsTest,
    ::testing::Values(KindCase{"dev_basic", Telvar::LoadAll, true, 1, 0, 0},
                      KindCase{"dev_basic", Telvar::LoadDevice, true, 1, 0, 0},
                      KindCase{"dev_basic", Telvar::LoadProtocol | Telvar::LoadTextStream, false, 0, 0, 0},
                      KindCase{"dev_basic", 0, false, 0, 0, 0},
                      KindCase{"dev_basic", 0x100 | Telvar::LoadDevice, true, 1, 0, 0},
                      KindCase{"textstream_basic", Telvar::LoadTextStream, true, 2, 0, 0},
                      KindCase{"textstream_basic", Telvar::LoadDevice, false, 0, 0, 0},
                      KindCase{"prot_basic", Telvar::LoadProtocol, true, 0, 1, 0},
                      KindCase{"prot_basic", Telvar::LoadDiscovery, false, 0, 0, 0},
                      KindCase{"disc_basic", Telvar::LoadDiscovery, true, 0, 0, 1},
                      KindCase{"disc_basic", Telvar::LoadDevice, false, 0, 0, 0},
                      KindCase{"dev_wrong_version", Telvar::LoadAll, false, 0, 0, 0},
                      KindCase{"dev_unknown_kind", Telvar::LoadAll, false, 0, 0, 0},
                      KindCase{"dev_no_register", Telvar::LoadAll, false, 0, 0, 0},
                      KindCase{"dev_no_models", Telvar::LoadAll, true, 0, 0, 0}),
    [](const auto& info) {
        return std::string(info.param.plugin) + "_flags" + std::to_string(info.param.flags);
    });

TEST_F(LoadingTest, RefusedKindIsRegisteredBeforeItIsFiledOut) {
    PluginFolder folder{"dev_basic"};
    const std::string path = folder.path(pluginFile("dev_basic"));
    // A second path text reaches the same library, so its log outlives the refusal.
    const std::string doubled = folder.folder() + "//" + pluginFile("dev_basic");
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
    testplugin::CallLog& log = callLogOf(path);
    log.clear();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager->loadPlugin(doubled.c_str(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<std::string> expected{"registerPlugin", "GetDeviceVendor", "GetDeviceModel_0",
                                            "GetXmlDesc_0", "SetProtInt"};
    EXPECT_EQ(log.names(), expected);
    EXPECT_TRUE(moduleIsLoaded(path));
}

TEST_F(LoadingTest, FolderCountIncludesPluginsLoadedEarlier) {
    PluginFolder folder{"dev_basic", "dev_second", "prot_basic", "dev_wrong_version"};
    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 3);
    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 3);
    EXPECT_EQ(modelCount(), 2u);
    // Already in the table: true even for flags that would refuse its kind.
    EXPECT_TRUE(manager->loadPlugin(folder.path(pluginFile("dev_basic")).c_str(), 0));
}

TEST_F(LoadingTest, LoadFailuresWriteOneLineEach) {
    PluginFolder folder;
    std::ofstream(folder.path("broken" + pluginFile(""))) << "not a library";
    std::filesystem::create_directory(folder.path("folder" + pluginFile("")));
    std::ofstream(folder.path("ignored.txt")) << "not matched";

    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 0);
    const std::string errors = testing::internal::GetCapturedStderr();

    for (const char* name : {"broken", "folder"}) {
        const std::string line =
            "Error loading DLL: " + folder.path(std::string(name) + pluginFile("")) + " , code: ";
        EXPECT_NE(errors.find(line), std::string::npos) << errors;
    }
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

TEST_F(LoadingTest, MissingFolderAndEmptyFolderTextLoadNothing) {
    EXPECT_EQ(manager->loadAllPlugin("/nonexistent/telvar/folder", Telvar::LoadAll), 0);
    EXPECT_EQ(manager->loadAllPlugin("", Telvar::LoadAll), 0);
}

TEST_F(LoadingTest, PluginWithoutModelsStaysLoadedUntilUnloaded) {
    PluginFolder folder{"dev_no_models"};
    const std::string path = folder.path(pluginFile("dev_no_models"));
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
    EXPECT_TRUE(moduleIsLoaded(path));
    EXPECT_EQ(modelCount(), 0u);
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_FALSE(moduleIsLoaded(path));
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);  // not in the table
}

TEST_F(LoadingTest, OneLibraryUnderTwoPathTextsIsFiledTwice) {
    PluginFolder folder{"dev_basic"};
    const std::string path = folder.path(pluginFile("dev_basic"));
    const std::string doubled = folder.folder() + "//" + pluginFile("dev_basic");
    EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
    EXPECT_TRUE(manager->loadPlugin(doubled.c_str(), Telvar::LoadAll));
    EXPECT_EQ(modelCount(), 2u);

    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_EQ(modelCount(), 0u);  // both entries share the module handle
    EXPECT_TRUE(moduleIsLoaded(path));  // the second table entry still holds it
    EXPECT_EQ(manager->unLoadPlugin(doubled.c_str()), 1);
    EXPECT_FALSE(moduleIsLoaded(path));
}

TEST_F(LoadingTest, UnloadIsRefusedWhileAModelIsInUse) {
    PluginFolder folder{"dev_three_models"};
    const std::string path = folder.path(pluginFile("dev_three_models"));
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));

    Telvar::CameraRef* model = manager->devices().GetCameraRef("TestVendor", "Model1");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->acquire(), nullptr);
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 0);
    EXPECT_EQ(modelCount(), 3u);
    model->release();
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_EQ(modelCount(), 0u);
    EXPECT_FALSE(moduleIsLoaded(path));
}

// The exception passing out may live in the plug-in's code, so the library
// stays mapped until the manager goes; nothing it filed stays registered.
TEST_F(LoadingTest, ThrowingRegistrationPassesOutAndLeavesNothingBehind) {
    PluginFolder folder{"dev_throwing"};
    const std::string path = folder.path(pluginFile("dev_throwing"));

    EXPECT_THROW(manager->loadPlugin(path.c_str(), Telvar::LoadAll), std::runtime_error);
    EXPECT_EQ(modelCount(), 0u);  // model 0 was filed before model 1 threw
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);  // not in the table
    EXPECT_THROW(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll),
                 std::runtime_error);
    EXPECT_EQ(modelCount(), 0u);
    EXPECT_TRUE(moduleIsLoaded(path));
    PluginMan::free_instance();
    EXPECT_FALSE(moduleIsLoaded(path));
    manager = PluginMan::get_instance();
}

TEST_F(LoadingTest, ThrowingProtocolRegistrationPassesOut) {
    PluginFolder folder{"prot_throwing"};
    const std::string path = folder.path(pluginFile("prot_throwing"));
    EXPECT_THROW(manager->loadPlugin(path.c_str(), Telvar::LoadAll), std::runtime_error);
    EXPECT_TRUE(manager->getProtocolStore().enumProtocols().empty());
    PluginMan::free_instance();
    EXPECT_FALSE(moduleIsLoaded(path));
    manager = PluginMan::get_instance();
}

TEST_F(LoadingTest, ManagerDestructionFreesEveryPlugin) {
    PluginFolder folder{"dev_basic", "prot_basic", "disc_basic"};
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 3);
    PluginMan::free_instance();
    for (const char* plugin : {"dev_basic", "prot_basic", "disc_basic"})
        EXPECT_FALSE(moduleIsLoaded(folder.path(pluginFile(plugin)))) << plugin;

    manager = PluginMan::get_instance();
    EXPECT_EQ(modelCount(), 0u);
    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 3);
}

}  // namespace
