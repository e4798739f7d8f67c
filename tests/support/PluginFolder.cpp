#include "PluginFolder.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

#if defined(_WIN32)
// Windows has no mkdtemp: try random names until one is new.
std::string makeTemporaryFolder() {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder =
            fs::temp_directory_path() / ("telvar-test-" + std::to_string(random()));
        if (fs::create_directory(folder)) return folder.string();
    }
    throw std::runtime_error("cannot make a test folder");
}

bool isLoaded(const std::string& path) {
    return GetModuleHandleW(fs::u8path(path).wstring().c_str()) != nullptr;
}
#else
std::string makeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "telvar-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a test folder");
    return pattern;
}

bool isLoaded(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}
#endif

}  // namespace

PluginFolder::PluginFolder(std::initializer_list<std::string> plugins) {
    dir = makeTemporaryFolder();
    for (const std::string& plugin : plugins) add(plugin);
}

PluginFolder::~PluginFolder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

std::string pluginFile(const std::string& plugin) { return plugin + TELVAR_TEST_PLUGIN_SUFFIX; }

std::string PluginFolder::add(const std::string& plugin, const std::string& fileName) {
    const std::string name = fileName.empty() ? pluginFile(plugin) : fileName;
    fs::copy_file(fs::path(TELVAR_TEST_PLUGIN_DIR) / pluginFile(plugin), fs::path(dir) / name,
                  fs::copy_options::overwrite_existing);
    return path(name);
}

std::string PluginFolder::path(const std::string& fileName) const {
    return dir + Telvar::platform::pathSeparator + fileName;
}

void* pluginSymbol(const std::string& path, const char* name) {
    // Opening an already loaded library again only counts one more reference;
    // giving it back at once leaves the library's own reference in charge.
    void* module = Telvar::platform::loadModule(path);
    if (module == nullptr) return nullptr;
    void* symbol = Telvar::platform::findSymbol(module, name);
    Telvar::platform::freeModule(module);
    return symbol;
}

bool moduleIsLoaded(const std::string& path) { return isLoaded(path); }

testplugin::CallLog& callLogOf(const std::string& path) {
    const auto log = pluginFunction<testplugin::CallLogFn>(path, "testCallLog");
    if (log == nullptr) throw std::runtime_error("no call log in " + path);
    return *log();
}

EnvironmentGuard::EnvironmentGuard(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
}

EnvironmentGuard::~EnvironmentGuard() {
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

}  // namespace testsupport

#if defined(_WIN32)
int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && GetEnvironmentVariableA(name, nullptr, 0) != 0) return 0;
    _putenv_s(name, value);
    return SetEnvironmentVariableA(name, value) ? 0 : -1;
}

int unsetenv(const char* name) {
    _putenv_s(name, "");
    SetEnvironmentVariableA(name, nullptr);
    return 0;
}
#endif
