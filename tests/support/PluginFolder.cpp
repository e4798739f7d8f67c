#include "PluginFolder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testsupport {

PluginFolder::PluginFolder(std::initializer_list<std::string> plugins) {
    std::string pattern = (fs::temp_directory_path() / "telvar-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a test folder");
    dir = pattern;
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

bool moduleIsLoaded(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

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
