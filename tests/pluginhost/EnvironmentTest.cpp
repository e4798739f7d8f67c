// The process environment prepared for GStreamer-based plug-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "PluginFolder.h"
#include "platform/platform.h"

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
    std::string bin() const { return folder.folder() + Telvar::platform::gstBinSuffix; }
};

// "PATH" and the old runtime root before loading; "PATH" after it, with
// <bin> standing for the new runtime's bin folder.
// Cases are written with ':' between "PATH" entries; the platform's own
// separator takes its place.
std::string withListSeparator(std::string text) {
    for (char& c : text)
        if (c == ':') c = Telvar::platform::searchPathSeparator;
    return text;
}

std::optional<std::string> withListSeparator(const std::optional<std::string>& text) {
    if (!text) return text;
    return withListSeparator(*text);
}

struct PathCase {
    const char* name;
    std::optional<std::string> path;
    std::optional<std::string> oldRoot;
    std::string expected;
};

class SearchPathTest : public EnvironmentTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SearchPathTest, NewSearchPathStartsWithTheRuntime) {
    const PathCase& c = GetParam();
    setOrUnset("PATH", withListSeparator(c.path));
    setOrUnset("GSTREAMER_1_0_ROOT_X86_64", c.oldRoot);

    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 0);

    std::string expected = withListSeparator(c.expected);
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

    namespace platform = Telvar::platform;
    EXPECT_EQ(env("GSTREAMER_1_0_ROOT_X86_64"), folder.folder() + platform::gstRootSuffix);
    EXPECT_EQ(env("GST_PLUGIN_SYSTEM_PATH"), folder.folder() + platform::gstPluginSystemSuffix);
    EXPECT_EQ(env("GIO_MODULE_DIR"), folder.folder() + platform::gioModuleSuffix);
    EXPECT_EQ(env("GST_PLUGIN_PATH"), std::nullopt);
    EXPECT_EQ(env("GST_SRC_BUILD_PATH"), std::nullopt);
}

TEST_F(EnvironmentTest, LoadingTwiceKeepsOneRuntimeEntry) {
    setenv("PATH", "/usr/bin", 1);
    manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll);
    manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll);
    EXPECT_EQ(env("PATH"), bin() + Telvar::platform::searchPathSeparator + "/usr/bin");
}

TEST_F(EnvironmentTest, TrailingSeparatorIsKeptInTheValues) {
    unsetenv("PATH");
    const char separator = Telvar::platform::pathSeparator;
    manager->loadAllPlugin((folder.folder() + separator).c_str(), Telvar::LoadAll);
    EXPECT_EQ(env("PATH"), folder.folder() + separator + Telvar::platform::gstBinSuffix);
}

TEST_F(EnvironmentTest, RelativeFolderIsJoinedToTheWorkingDirectory) {
    unsetenv("PATH");
    manager->loadAllPlugin("relative/plugins", Telvar::LoadAll);
    EXPECT_EQ(env("PATH"), std::filesystem::absolute("relative/plugins").string() +
                               Telvar::platform::gstBinSuffix);
}

TEST_F(EnvironmentTest, EmptyFolderSetsTheEnvironmentAndLoadsNothing) {
    unsetenv("PATH");
    EXPECT_EQ(manager->loadAllPlugin("", Telvar::LoadAll), 0);
    EXPECT_EQ(env("PATH"),
              std::filesystem::current_path().string() + Telvar::platform::gstBinSuffix);
}

// Built only where it applies: a skip starts a watcher thread in Windows
// builds of GoogleTest, which Wine sometimes crashes on at process exit.
#ifndef _WIN32
TEST(PlatformConstantsTest, PosixFormsOfTheRuntimeFolders) {
    namespace platform = Telvar::platform;
    EXPECT_EQ(platform::searchPathSeparator, ':');
    EXPECT_STREQ(platform::pluginSuffix, ".so");
    EXPECT_STREQ(platform::gstBinSuffix, "/gstreamer/1.0/x86_64/bin");
    EXPECT_STREQ(platform::gstRootSuffix, "/gstreamer/1.0/x86_64/");
    EXPECT_STREQ(platform::gstPluginSystemSuffix, "/gstreamer/1.0/x86_64/lib/gstreamer-1.0");
    EXPECT_STREQ(platform::gioModuleSuffix, "/gstreamer/1.0/x86_64/lib/gio/modules");
}
#endif

}  // namespace
