// Windows only: the Windows half of the platform seam as the loader uses it:
// UTF-8 paths at the file search and the loader, full paths of any length,
// the environment the DLL search reads, the GStreamer texts, the error
// numbers of the standard-error line, and Windows Sockets tied to the DLL.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PluginFolder.h"
#include "platform/platform.h"
#include "platform/windows/WideText.h"

namespace {

namespace fs = std::filesystem;
using testsupport::EnvironmentGuard;
using testsupport::ManagerTest;
using testsupport::PluginFolder;
using testsupport::pluginFile;

struct WideCase {
    const char* name;
    std::wstring wide;
    std::string utf8;
};

TEST(WindowsText, Utf16ToUtf8DropsUnpairedSurrogates) {
    const WideCase cases[] = {
        {"Ascii", L"plugin.dll", "plugin.dll"},
        {"TwoAndThreeBytes", L"\u00e9\u65e5", "\xc3\xa9\xe6\x97\xa5"},
        {"Pair", L"a\xd83d\xde00z", "a\xf0\x9f\x98\x80z"},
        {"LoneHigh", L"a\xd83dz", "az"},
        {"LoneLow", L"a\xde00z", "az"},
        {"HighAtEnd", L"a\xd83d", "a"},
        {"Reversed", L"a\xde00\xd83dz", "az"},
    };
    for (const WideCase& c : cases)
        EXPECT_EQ(Telvar::platform::toUtf8(c.wide.c_str()), c.utf8) << c.name;
}

TEST(WindowsText, Utf8ToUtf16DropsInvalidSequences) {
    const WideCase cases[] = {
        {"Valid", L"\u00e9\u65e5\xd83d\xde00", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"Overlong", L"az", "a\xc0\xafz"},
        {"EncodedSurrogate", L"az", "a\xed\xa0\x80z"},
        {"Truncated", L"a", "a\xe6\x97"},
        {"StrayContinuation", L"az", "a\x80z"},
        {"AboveUnicode", L"az", "a\xf4\x90\x80\x80z"},
    };
    for (const WideCase& c : cases) EXPECT_EQ(Telvar::platform::toWide(c.utf8), c.wide) << c.name;
}

TEST(WindowsFullPath, FoldsDotsKeepsTheTrailingSeparatorAndGrowsPastTheFirstBuffer) {
    const std::string longFolder = "C:\\" + std::string(300, 'x') + "\\plugins";
    const struct {
        const char* name;
        std::string folder;
        std::string expected;
    } cases[] = {
        {"Dots", "C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"TrailingSeparator", "C:\\a\\b\\", "C:\\a\\b\\"},
        {"Long", longFolder, longFolder},
        {"Empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Telvar::platform::fullPath(c.folder), c.expected) << c.name;

    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(Telvar::platform::fullPath("relative"), cwd + "\\relative");
}

TEST(WindowsEnvironment, SettingsReachTheRuntimeAndTheSystemBlock) {
    EnvironmentGuard guard{"TELVAR_TEST_VARIABLE"};
    char system[32] = {};

    Telvar::platform::setEnv("TELVAR_TEST_VARIABLE", "value");
    ASSERT_NE(std::getenv("TELVAR_TEST_VARIABLE"), nullptr);
    EXPECT_STREQ(std::getenv("TELVAR_TEST_VARIABLE"), "value");
    EXPECT_EQ(GetEnvironmentVariableA("TELVAR_TEST_VARIABLE", system, sizeof system), 5u);
    EXPECT_STREQ(system, "value");

    Telvar::platform::setEnv("TELVAR_TEST_VARIABLE", "");
    EXPECT_EQ(std::getenv("TELVAR_TEST_VARIABLE"), nullptr);
    EXPECT_EQ(GetEnvironmentVariableA("TELVAR_TEST_VARIABLE", system, sizeof system), 0u);
    std::string value;
    EXPECT_FALSE(Telvar::platform::getEnv("TELVAR_TEST_VARIABLE", value));
}

TEST(WindowsEnvironment, TheDllSearchSeesTheNewPath) {
    EnvironmentGuard guard{"PATH"};
    PluginFolder folder{"dev_basic"};
    Telvar::platform::setEnv("PATH", folder.folder());
    // A bare name is looked up along "PATH".
    Telvar::platform::ModuleHandle module = Telvar::platform::loadModule(pluginFile("dev_basic"));
    ASSERT_NE(module, nullptr);
    Telvar::platform::freeModule(module);
}

class WindowsLoadingTest : public ManagerTest {
protected:
    EnvironmentGuard guard{"PATH", "GSTREAMER_1_0_ROOT_X86_64", "GST_PLUGIN_PATH",
                           "GST_PLUGIN_SYSTEM_PATH", "GIO_MODULE_DIR", "GST_SRC_BUILD_PATH"};
};

TEST_F(WindowsLoadingTest, GStreamerTextsUseBackslashesAndSemicolons) {
    PluginFolder folder;
    const std::string base = folder.folder() + "\\";  // a trailing separator is kept
    Telvar::platform::setEnv("PATH", "C:\\old\\rt\\bin;C:\\windows");
    Telvar::platform::setEnv("GSTREAMER_1_0_ROOT_X86_64", "C:\\old\\rt");
    manager->loadAllPlugin(base.c_str(), Telvar::LoadAll);

    const std::string root = base + "\\gstreamer\\1.0\\x86_64\\";
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"PATH", root + "bin;C:\\windows"},
        {"GSTREAMER_1_0_ROOT_X86_64", root},
        {"GST_PLUGIN_SYSTEM_PATH", root + "lib\\gstreamer-1.0"},
        {"GIO_MODULE_DIR", root + "lib\\gio\\modules"},
    };
    for (const auto& c : cases) {
        const char* value = std::getenv(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST_F(WindowsLoadingTest, NamesOutsideAsciiAreFoundLoadedAndKeptAsUtf8) {
    PluginFolder folder;
    const std::string subfolder = folder.folder() + "\\plug-\xc3\xafns-\xe6\x97\xa5";
    const std::string name = "d\xc3\xa9v-\xf0\x9f\x98\x80" + pluginFile("");
    fs::create_directory(fs::u8path(subfolder));
    fs::copy_file(fs::path(TELVAR_TEST_PLUGIN_DIR) / pluginFile("dev_basic"),
                  fs::u8path(subfolder + "\\" + name));

    EXPECT_EQ(manager->loadAllPlugin(subfolder.c_str(), Telvar::LoadAll), 1);
    // The table holds the UTF-8 path: loading it again finds it there.
    const std::string path = subfolder + "\\" + name;
    EXPECT_TRUE(manager->loadPlugin(path.c_str(), 0));
    EXPECT_EQ(manager->getDeviceStore().enumCameraModels().size(), 1u);
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
}

TEST_F(WindowsLoadingTest, LoadFailuresReportTheWindowsErrorNumber) {
    PluginFolder folder;
    std::ofstream(folder.path("broken.dll")) << "not a library";
    const struct {
        const char* name;
        std::string path;
        int code;
    } cases[] = {
        {"NotALibrary", folder.path("broken.dll"), ERROR_BAD_EXE_FORMAT},
        {"Missing", folder.path("missing.dll"), ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager->loadPlugin(c.path.c_str(), Telvar::LoadAll)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error loading DLL: " + c.path + " , code: " + std::to_string(c.code) + "\n")
            << c.name;
    }
}

// Windows Sockets counts its start-ups; the test program holds one of its own
// (it links the library's objects), the DLL adds one while it is loaded.
TEST(WindowsSockets, TheDllStartsThemWhenLoadedAndCleansUpWhenUnloaded) {
    wchar_t program[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    const fs::path library = fs::path(program).parent_path() / "telvar.dll";
    HMODULE module = LoadLibraryW(library.c_str());
    ASSERT_NE(module, nullptr);

    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0) << "the DLL started Windows Sockets";
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);

    FreeLibrary(module);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET) << "the DLL cleaned up";
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
}

}  // namespace

#endif
