// Test helpers: a plug-in folder of a test's own, access to a loaded test
// plug-in's call log, the manager's life and the environment.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CallLog.h"
#include "telvar/PluginMan.h"

namespace testsupport {

// A fresh temporary folder holding copies of the named test plug-ins; removed
// with everything in it when the object goes.
class PluginFolder {
public:
    explicit PluginFolder(std::initializer_list<std::string> plugins = {});
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;
    ~PluginFolder();

    // Copies a test plug-in in, under `fileName` (default: its own name).
    std::string add(const std::string& plugin, const std::string& fileName = "");
    // The path of a plug-in file in the folder, as loadAllPlugin builds it.
    std::string path(const std::string& fileName) const;
    const std::string& folder() const { return dir; }

private:
    std::string dir;
};

// The file name of a test plug-in variant.
std::string pluginFile(const std::string& plugin);

// A plug-in's exported function, found while the library keeps it loaded.
template <typename Fn>
Fn pluginFunction(const std::string& path, const char* name);
void* pluginSymbol(const std::string& path, const char* name);

// Whether the library at `path` is loaded in the process.
bool moduleIsLoaded(const std::string& path);

// The call log of a plug-in loaded from `path`.
testplugin::CallLog& callLogOf(const std::string& path);

// Gives each test a manager of its own and destroys it afterwards.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager = Telvar::PluginMan::get_instance(); }
    void TearDown() override { Telvar::PluginMan::free_instance(); }
    Telvar::PluginMan* manager = nullptr;
};

// Restores the named environment variables when it goes.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(std::initializer_list<const char*> names);
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard();

private:
    std::map<std::string, std::optional<std::string>> saved;
};

template <typename Fn>
Fn pluginFunction(const std::string& path, const char* name) {
    return reinterpret_cast<Fn>(pluginSymbol(path, name));
}

}  // namespace testsupport

#if defined(_WIN32)
// The POSIX calls that tests use to prepare the environment, in Windows form:
// they change both the C runtime's copy and the system's block, and an empty
// value stays set in the system's block.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#endif
