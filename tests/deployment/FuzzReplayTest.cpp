// Replays the fuzz target's corpus through the same one-input function, with
// the fleet discovery plug-in and a device plug-in loaded, and checks that the
// device plug-in keeps what a long fuzz run needs bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeploymentInput.h"
#include "PluginFolder.h"
#include "telvar/DeploymentClient.h"

namespace {

class FuzzTargetPlugins : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 2);
    }
    void TearDown() override { FreeDeploymentClientWrapper(); }

    static void run(const std::vector<char>& input) {
        deployfuzz::runInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }

    testsupport::EnvironmentGuard environment{"PATH", "GSTREAMER_1_0_ROOT_X86_64",
                                              "GST_PLUGIN_PATH", "GST_PLUGIN_SYSTEM_PATH",
                                              "GIO_MODULE_DIR", "GST_SRC_BUILD_PATH"};
    testsupport::PluginFolder folder{"depl_fleet", "upgrade_depl"};
};

TEST_F(FuzzTargetPlugins, EveryCorpusInputRunsCleanly) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TELVAR_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().filename().string());
        // Twice: the second "Scan" of an interface lists the fleet.
        for (int pass = 0; pass < 2; ++pass) run(bytes);
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

#if defined(__linux__)
std::size_t mappingCount() {
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each report comes from a thread of the device's; one never joined keeps its
// stack mapped, so a run of millions of inputs ran out of mappings.
TEST_F(FuzzTargetPlugins, ReportThreadsDoNotPileUp) {
    constexpr int sessions = 300;
    const std::size_t before = mappingCount();
    for (int i = 0; i < sessions; ++i) {
        // A device of its own for each, so that every start sends a chunk.
        const std::string request = "{\"brand\":\"DeplVendor\",\"model\":\"Cam\",\"username\":\"u\","
                                    "\"IP\":\"10.1." + std::to_string(i / 200) + "." +
                                    std::to_string(i % 200) +
                                    "\",\"filesize\":\"8\",\"chunkSize\":\"4\"}";
        std::vector<char> input{'\0', 0x10, 0x40, 0x08, 0x00};
        const std::string text = std::string("UpgradeStart") + '\0' + request;
        input.insert(input.end(), text.begin(), text.end());
        run(input);
    }
    // A thread left unjoined keeps at least its stack and its guard page; the
    // sanitizers' own mappings grow a little with the sessions kept open.
    EXPECT_LT(mappingCount(), before + sessions);
}
#endif

}  // namespace
