// Loading a folder of 100 plug-ins and binding a model's 104 entries, each
// beside the raw cost of the same loader calls.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pluginhost/DevInterfWrap.h"
#include "telvar/PluginMan.h"

namespace fs = std::filesystem;

namespace {

constexpr int pluginCount = 100;

// A folder holding 100 copies of the test device plug-in, made once.
const fs::path& pluginFolder() {
    static const fs::path folder = [] {
        fs::path dir = fs::temp_directory_path() / "telvar-bench-plugins";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path source =
            fs::path(TELVAR_TEST_PLUGIN_DIR) / (std::string("dev_basic") + TELVAR_TEST_PLUGIN_SUFFIX);
        for (int i = 0; i < pluginCount; ++i)
            fs::copy_file(source, dir / ("dev" + std::to_string(i) + TELVAR_TEST_PLUGIN_SUFFIX));
        return dir;
    }();
    return folder;
}

void BM_LoadFolder(benchmark::State& state) {
    const std::string folder = pluginFolder().string();
    for (auto _ : state) {
        Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
        benchmark::DoNotOptimize(manager->loadAllPlugin(folder.c_str(), Telvar::LoadAll));
        Telvar::PluginMan::free_instance();
    }
}
BENCHMARK(BM_LoadFolder)->Unit(benchmark::kMillisecond);

// The same loader work done by hand: open, the six registration look-ups,
// close.
void BM_RawLoadFolder(benchmark::State& state) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(pluginFolder())) paths.push_back(entry.path());
    const char* names[] = {"getEngineVersion", "registerPlugin", "GetDeviceVendor",
                           "GetDeviceModel_0", "SetProtInt",     "GetXmlDesc_0"};
    for (auto _ : state) {
        std::vector<void*> modules;
        for (const std::string& path : paths) {
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            for (const char* name : names) benchmark::DoNotOptimize(dlsym(module, name));
            modules.push_back(module);
        }
        for (void* module : modules) dlclose(module);
    }
}
BENCHMARK(BM_RawLoadFolder)->Unit(benchmark::kMillisecond);

// First use of a model: bind the 104 device entries, then give the use back
// so the next iteration binds again.
void BM_BindModel(benchmark::State& state) {
    Telvar::PluginMan* manager = Telvar::PluginMan::get_instance();
    const std::string path = (pluginFolder() / ("dev0" + std::string(TELVAR_TEST_PLUGIN_SUFFIX))).string();
    manager->loadPlugin(path.c_str(), Telvar::LoadAll);
    Telvar::CameraRef* model = manager->devices().GetCameraRef("TestVendor", "Model0");
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->acquire());
        model->release();
    }
    Telvar::PluginMan::free_instance();
}
BENCHMARK(BM_BindModel)->Unit(benchmark::kMicrosecond);

// The same look-ups by hand: the per-model name, then the plain one.
void BM_RawBindModel(benchmark::State& state) {
    const std::string path = (pluginFolder() / ("dev0" + std::string(TELVAR_TEST_PLUGIN_SUFFIX))).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::vector<std::string> plain, perModel;
#define TELVAR_BENCH_NAME(name, def, result, params, args) \
    if (std::string(#name) != "SendCmd") {                  \
        plain.push_back(#name);                             \
        perModel.push_back(#name "_0");                     \
    }
    TELVAR_DEVICE_SLOTS(TELVAR_BENCH_NAME)
#undef TELVAR_BENCH_NAME
    for (auto _ : state) {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            void* address = dlsym(module, perModel[i].c_str());
            if (address == nullptr) address = dlsym(module, plain[i].c_str());
            benchmark::DoNotOptimize(address);
        }
    }
    dlclose(module);
}
BENCHMARK(BM_RawBindModel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
