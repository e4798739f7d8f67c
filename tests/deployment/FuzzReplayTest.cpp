// Replays the fuzz target's corpus through the same one-input function, with
// the fleet discovery plug-in and a device plug-in loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "DeploymentInput.h"
#include "PluginFolder.h"
#include "telvar/DeploymentClient.h"

namespace {

TEST(FuzzCorpus, EveryInputRunsCleanly) {
    testsupport::EnvironmentGuard environment{"PATH", "GSTREAMER_1_0_ROOT_X86_64",
                                              "GST_PLUGIN_PATH", "GST_PLUGIN_SYSTEM_PATH",
                                              "GIO_MODULE_DIR", "GST_SRC_BUILD_PATH"};
    testsupport::PluginFolder folder{"depl_fleet", "upgrade_depl"};
    ASSERT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 2);

    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TELVAR_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().filename().string());
        // Twice: the second "Scan" of an interface lists the fleet.
        for (int pass = 0; pass < 2; ++pass)
            deployfuzz::runInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    FreeDeploymentClientWrapper();
}

}  // namespace
