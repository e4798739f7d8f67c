// libFuzzer target: arbitrary command names, request texts and buffer sizes
// through the deployment client's command function.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "DeploymentInput.h"
#include "platform/platform.h"
#include "telvar/DeploymentClient.h"

namespace {

// The upgrade clock moves a second per input, so that sessions a run leaves
// open go idle and a later "UpgradeStart" sweeps them: a run of hours keeps
// a bounded number of sessions and devices. Scan records keep the real clock.
constexpr std::uint64_t secondPerInput = 10000000;  // 100 ns units
std::atomic<std::uint64_t> upgradeClock{0};

std::uint64_t fuzzFileTime() { return upgradeClock.load(); }

}  // namespace

// One manager for the whole run: the plug-ins carry coverage counters, which
// must stay mapped while the fuzzer reads them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    upgradeClock.store(Telvar::platform::fileTimeNow());
    Telvar::platform::setClocksForTesting(&fuzzFileTime, nullptr);
    InitDeploymentClientWrapper(TELVAR_FUZZ_PLUGIN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    upgradeClock.fetch_add(secondPerInput);
    deployfuzz::runInput(data, size);
    return 0;
}
