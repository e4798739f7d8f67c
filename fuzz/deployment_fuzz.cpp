// libFuzzer target: arbitrary command names, request texts and buffer sizes
// through the deployment client's command function.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "DeploymentInput.h"
#include "platform/platform.h"
#include "telvar/DeploymentClient.h"

#ifdef TELVAR_FUZZ_DEVICE_PLUGIN
#  include "CallLog.h"
#endif

namespace {

// The upgrade clock moves a second per input, so that sessions a run leaves
// open go idle and a later "UpgradeStart" sweeps them: a run of hours keeps
// a bounded number of sessions and devices. Scan records keep the real clock.
constexpr std::uint64_t secondPerInput = 10000000;  // 100 ns units
std::atomic<std::uint64_t> upgradeClock{0};

std::uint64_t fuzzFileTime() { return upgradeClock.load(); }

// What a run of hours would otherwise keep growing: the test plug-ins' call
// logs, cleared every few thousand inputs, and the manager's per-interface
// scan caches, dropped with a new manager now and then. The 16-byte cell
// that each chunk leaves stays whatever the target does (about one input in
// 60 sends a chunk).
constexpr std::uint64_t inputsPerLogClear = 1u << 12;
constexpr std::uint64_t inputsPerManager = 1u << 15;
std::uint64_t inputCount = 0;

#ifdef TELVAR_FUZZ_DEVICE_PLUGIN
// Own references to the plug-ins: their coverage counters must stay mapped
// while the fuzzer reads them, also while one manager gives way to the next.
testplugin::CallLog* deviceLog = nullptr;
void (*forgetDiscoveryRecords)() = nullptr;

void holdPlugins() {
    void* device = Telvar::platform::loadModule(TELVAR_FUZZ_DEVICE_PLUGIN);
    void* discovery = Telvar::platform::loadModule(TELVAR_FUZZ_DISCOVERY_PLUGIN);
    if (device != nullptr) {
        auto log = reinterpret_cast<testplugin::CallLogFn>(
            Telvar::platform::findSymbol(device, "testCallLog"));
        if (log != nullptr) deviceLog = log();
    }
    if (discovery != nullptr)
        forgetDiscoveryRecords = reinterpret_cast<void (*)()>(
            Telvar::platform::findSymbol(discovery, "testForgetRecords"));
}

void forgetPluginRecords() {
    if (deviceLog != nullptr) deviceLog->clear();
    if (forgetDiscoveryRecords != nullptr) forgetDiscoveryRecords();
}
#else
void holdPlugins() {}
void forgetPluginRecords() {}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    upgradeClock.store(Telvar::platform::fileTimeNow());
    Telvar::platform::setClocksForTesting(&fuzzFileTime, nullptr);
    holdPlugins();
    InitDeploymentClientWrapper(TELVAR_FUZZ_PLUGIN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    upgradeClock.fetch_add(secondPerInput);
    deployfuzz::runInput(data, size);
    ++inputCount;
    if (inputCount % inputsPerLogClear == 0) forgetPluginRecords();
    if (inputCount % inputsPerManager == 0) {
        FreeDeploymentClientWrapper();
        InitDeploymentClientWrapper(TELVAR_FUZZ_PLUGIN_DIR);
    }
    return 0;
}
