// libFuzzer target: arbitrary command names, request texts and buffer sizes
// through the deployment client's command function.
#include <cstddef>
#include <cstdint>

#include "DeploymentInput.h"
#include "telvar/DeploymentClient.h"

// One manager for the whole run: the plug-ins carry coverage counters, which
// must stay mapped while the fuzzer reads them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitDeploymentClientWrapper(TELVAR_FUZZ_PLUGIN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    deployfuzz::runInput(data, size);
    return 0;
}
