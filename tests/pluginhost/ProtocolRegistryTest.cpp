// The protocol registry and the protocol callbacks device plug-ins use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginFolder.h"

namespace {

using testsupport::ManagerTest;
using testsupport::pluginFile;
using testsupport::PluginFolder;
using testsupport::pluginFunction;
using Telvar::ProtInterfWrap;

class ProtocolRegistryTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        const std::string device = load("dev_basic");
        get = pluginFunction<GetFn>(device, "testGetProtocol");
        release = pluginFunction<ReleaseFn>(device, "testReleaseProtocol");
        ASSERT_NE(get, nullptr);
        ASSERT_NE(release, nullptr);
    }
    std::string load(const std::string& plugin) {
        const std::string path = folder.add(plugin);
        EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll)) << plugin;
        return path;
    }
    int uses(const char* name) {
        Telvar::ProtocolRef* entry = manager->protocols().findProtocol(name);
        return entry != nullptr ? entry->getUseCount() : -1;
    }

    using GetFn = ProtInterfWrap* (*)(const char*);
    using ReleaseFn = void (*)(const char*);
    PluginFolder folder;
    GetFn get = nullptr;
    ReleaseFn release = nullptr;
};

TEST_F(ProtocolRegistryTest, UsesShareOneTableThatGoesWithTheLastUse) {
    load("prot_basic");
    ProtInterfWrap* first = get("TestProtocol");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(get("TestProtocol"), first);
    EXPECT_EQ(uses("TestProtocol"), 2);
    release("TestProtocol");
    EXPECT_EQ(uses("TestProtocol"), 1);
    release("TestProtocol");
    EXPECT_EQ(uses("TestProtocol"), 0);
    release("TestProtocol");  // a give-back without a use is ignored
    EXPECT_EQ(uses("TestProtocol"), 0);
    ASSERT_NE(get("TestProtocol"), nullptr);
    release("TestProtocol");
}

TEST_F(ProtocolRegistryTest, TableHoldsEveryExportedEntry) {
    const std::string full = load("prot_basic");
    load("prot_no_psetlogclbk");
    // Both report "TestProtocol": the one loaded last answers.
    ProtInterfWrap* table = get("TestProtocol");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->PSetLogClbk, nullptr);
    EXPECT_NE(table->PSetDisconnClbk, nullptr);
    EXPECT_NE(table->PRequAlarmAuxStat, nullptr);
    EXPECT_NE(table->PCreateProtocol, nullptr);
    EXPECT_NE(table->PSetAuxValue, nullptr);
    release("TestProtocol");
}

TEST_F(ProtocolRegistryTest, NamesMatchExactly) {
    load("prot_basic");
    EXPECT_EQ(get("testprotocol"), nullptr);
    EXPECT_EQ(get("TestProtocol "), nullptr);
    EXPECT_EQ(get("Unknown"), nullptr);
    release("Unknown");  // no effect
    EXPECT_EQ(uses("TestProtocol"), 0);
}

TEST_F(ProtocolRegistryTest, SameNameActsOnTheLastLoadedUntilItGoes) {
    const std::string first = load("prot_basic");
    const std::string second = load("prot_same_name");
    EXPECT_EQ(manager->getProtocolStore().enumProtocols(),
              (std::vector<std::string>{"TestProtocol", "TestProtocol"}));
    ProtInterfWrap* table = get("TestProtocol");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(manager->unLoadPlugin(second.c_str()), 0);  // in use
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 1);   // idle
    release("TestProtocol");
    EXPECT_EQ(manager->unLoadPlugin(second.c_str()), 1);
    EXPECT_EQ(get("TestProtocol"), nullptr);
}

// Two filed entries of one name: two plug-ins that report it, or one library
// under two path texts. A holder takes the name with only the first filed, a
// second holder after the second was filed; they give back in either order.
// A give-back names no entry, so it must neither free the table the other
// holder still calls through nor leave a use behind that keeps a library.
struct SameNameCase {
    const char* label;
    const char* secondPlugin;  // null: the first library under another path text
    bool laterHolderFirst;
};

class SameNameHoldersTest : public ProtocolRegistryTest,
                            public ::testing::WithParamInterface<SameNameCase> {};

TEST_P(SameNameHoldersTest, EachTableLastsUntilItsHolderGivesBack) {
    const SameNameCase& c = GetParam();
    const std::string first = load("prot_basic");
    ProtInterfWrap* earlier = get("TestProtocol");
    ASSERT_NE(earlier, nullptr);
    std::string second;
    if (c.secondPlugin != nullptr) {
        second = load(c.secondPlugin);
    } else {
        second = folder.folder() + "//" + pluginFile("prot_basic");
        ASSERT_TRUE(manager->loadPlugin(second.c_str(), Telvar::LoadAll));
    }
    ProtInterfWrap* later = get("TestProtocol");
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, earlier);  // the entry filed last answers, with a table of its own

    release("TestProtocol");
    ProtInterfWrap* held = c.laterHolderFirst ? earlier : later;
    const std::string& heldPath = c.laterHolderFirst ? first : second;
    held->PConnect();  // a freed table or an unmapped library fails here
    EXPECT_EQ(manager->unLoadPlugin(heldPath.c_str()), 0);
    EXPECT_TRUE(testsupport::moduleIsLoaded(heldPath));
    held->PConnect();

    release("TestProtocol");
    EXPECT_EQ(manager->unLoadPlugin(second.c_str()), 1);
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 1);
    EXPECT_FALSE(testsupport::moduleIsLoaded(first));
    EXPECT_FALSE(testsupport::moduleIsLoaded(second));
    EXPECT_EQ(get("TestProtocol"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Filings, SameNameHoldersTest,
    ::testing::Values(SameNameCase{"TwoPluginsLaterHolderFirst", "prot_same_name", true},
                      SameNameCase{"TwoPluginsEarlierHolderFirst", "prot_same_name", false},
                      SameNameCase{"TwoPathTextsLaterHolderFirst", nullptr, true},
                      SameNameCase{"TwoPathTextsEarlierHolderFirst", nullptr, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProtocolRegistryTest, UnloadWaitsForTheLastUse) {
    const std::string path = load("prot_basic");
    ASSERT_NE(get("TestProtocol"), nullptr);
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 0);
    EXPECT_TRUE(testsupport::moduleIsLoaded(path));
    release("TestProtocol");
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_FALSE(testsupport::moduleIsLoaded(path));
}

TEST_F(ProtocolRegistryTest, RegistrationEdgeCases) {
    load("prot_no_name");  // loaded, but offers no protocol
    EXPECT_TRUE(manager->getProtocolStore().enumProtocols().empty());
    EXPECT_EQ(get("OtherProtocol"), nullptr);  // not loaded yet
    load("prot_other");
    load("prot_empty_name");
    EXPECT_EQ(manager->getProtocolStore().enumProtocols(),
              (std::vector<std::string>{"OtherProtocol", ""}));
    ProtInterfWrap* other = get("OtherProtocol");
    ProtInterfWrap* unnamed = get("");
    EXPECT_NE(other, nullptr);
    EXPECT_NE(unnamed, nullptr);
    EXPECT_NE(other, unnamed);
    release("OtherProtocol");
    release("");
}

}  // namespace
