// The process environment prepared for GStreamer-based plug-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "PluginFolder.h"

namespace {

using testsupport::EnvironmentGuard;
using testsupport::ManagerTest;
using testsupport::PluginFolder;

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void setOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

class EnvironmentTest : public ManagerTest {
protected:
    EnvironmentGuard guard{"PATH", "GSTREAMER_1_0_ROOT_X86_64", "GST_PLUGIN_PATH",
                           "GST_PLUGIN_SYSTEM_PATH", "GIO_MODULE_DIR", "GST_SRC_BUILD_PATH"};
    PluginFolder folder;
    std::string bin() const { return folder.folder() + "/gstreamer/1.0/x86_64/bin"; }
};

// "PATH" and the old runtime root before loading; "PATH" after it, with
// <bin> standing for the new runtime's bin folder.
struct PathCase {
    const char* name;
    std::optional<std::string> path;
    std::optional<std::string> oldRoot;
    std::string expected;
};

class SearchPathTest : public EnvironmentTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SearchPathTest, NewSearchPathStartsWithTheRuntime) {
    const PathCase& c = GetParam();
    setOrUnset("PATH", c.path);
    setOrUnset("GSTREAMER_1_0_ROOT_X86_64", c.oldRoot);

    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 0);

    std::string expected = c.expected;
    expected.replace(expected.find("<bin>"), 5, bin());
    EXPECT_EQ(env("PATH"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPathTest,
    ::testing::Values(
        PathCase{"PathUnset", std::nullopt, std::nullopt, "<bin>"},
        PathCase{"NoOldRoot", std::string("/usr/bin:/bin"), std::nullopt, "<bin>:/usr/bin:/bin"},
        PathCase{"OldRootEntriesDropped", std::string("/rt/bin:/usr/bin::/rt/lib:/bin"),
                 std::string("/rt"), "<bin>:/usr/bin::/bin"},
        PathCase{"EmptyOldRootDropsAll", std::string("/usr/bin:/bin"), std::string(""), "<bin>"},
        PathCase{"RootInsideAnEntryStays", std::string("/opt/rt/bin:/rtx"), std::string("/rt"),
                 "<bin>:/opt/rt/bin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnvironmentTest, GStreamerVariablesPointIntoThePluginFolder) {
    setenv("GST_PLUGIN_PATH", "/old/plugins", 1);
    setenv("GST_SRC_BUILD_PATH", "/old/build", 1);
    manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll);

    const std::string root = folder.folder() + "/gstreamer/1.0/x86_64/";
    EXPECT_EQ(env("GSTREAMER_1_0_ROOT_X86_64"), root);
    EXPECT_EQ(env("GST_PLUGIN_SYSTEM_PATH"), root + "lib/gstreamer-1.0");
    EXPECT_EQ(env("GIO_MODULE_DIR"), root + "lib/gio/modules");
    EXPECT_EQ(env("GST_PLUGIN_PATH"), std::nullopt);
    EXPECT_EQ(env("GST_SRC_BUILD_PATH"), std::nullopt);
}

TEST_F(EnvironmentTest, LoadingTwiceKeepsOneRuntimeEntry) {
    setenv("PATH", "/usr/bin", 1);
    manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll);
    manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll);
    EXPECT_EQ(env("PATH"), bin() + ":/usr/bin");
}

TEST_F(EnvironmentTest, TrailingSeparatorIsKeptInTheValues) {
    unsetenv("PATH");
    manager->loadAllPlugin((folder.folder() + "/").c_str(), Telvar::LoadAll);
    EXPECT_EQ(env("PATH"), folder.folder() + "//gstreamer/1.0/x86_64/bin");
}

TEST_F(EnvironmentTest, RelativeFolderIsJoinedToTheWorkingDirectory) {
    unsetenv("PATH");
    manager->loadAllPlugin("relative/plugins", Telvar::LoadAll);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(env("PATH"), cwd + "/relative/plugins/gstreamer/1.0/x86_64/bin");
}

TEST_F(EnvironmentTest, EmptyFolderSetsTheEnvironmentAndLoadsNothing) {
    unsetenv("PATH");
    EXPECT_EQ(manager->loadAllPlugin("", Telvar::LoadAll), 0);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(env("PATH"), cwd + "/gstreamer/1.0/x86_64/bin");
}

}  // namespace
