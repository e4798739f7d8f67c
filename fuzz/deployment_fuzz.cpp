// libFuzzer target: arbitrary command names, request texts and buffer sizes
// through the deployment client's command function.
#include <cstddef>
#include <cstdint>

#include "DeploymentInput.h"
#include "telvar/DeploymentClient.h"

namespace {
// Caches of every interface ever scanned stay while the manager lives; a
// fresh manager now and then keeps a long run's memory flat.
constexpr unsigned inputsPerManager = 20000;
unsigned inputsRun = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitDeploymentClientWrapper(TELVAR_FUZZ_PLUGIN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (++inputsRun % inputsPerManager == 0) {
        FreeDeploymentClientWrapper();
        InitDeploymentClientWrapper(TELVAR_FUZZ_PLUGIN_DIR);
    }
    deployfuzz::runInput(data, size);
    return 0;
}
