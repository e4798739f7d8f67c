// How long a plug-in library stays loaded: while any of its entries is in use,
// across two path texts for one library, a refused load with uses already
// taken, and registrations that throw.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "PluginFolder.h"
#include "platform/platform.h"
#include "telvar/NetDevice.h"

// The manager's plug-ins held after a throwing registration, read without a
// hook in the library: an explicit instantiation may name a private member.
namespace {
struct ThrownPluginsTag {};
template <auto Member, typename Tag>
struct PrivateMember {
    friend auto privateMember(Tag) { return Member; }
};
auto privateMember(ThrownPluginsTag);
}  // namespace
template struct PrivateMember<&Telvar::PluginMan::thrownPlugins, ThrownPluginsTag>;

namespace {

namespace platform = Telvar::platform;
using testsupport::ManagerTest;
using testsupport::moduleIsLoaded;
using testsupport::pluginFile;
using testsupport::PluginFolder;
using testsupport::pluginFunction;

using GetFn = Telvar::ProtInterfWrap* (*)(const char*);
using ReleaseFn = void (*)(const char*);

class RegistryLifetimeTest : public ManagerTest {
protected:
    // A device plug-in from a folder of its own, through which the test takes
    // and gives back protocol uses.
    void loadProtocolUser() {
        const std::string path = userFolder.add("dev_basic");
        ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
        get = pluginFunction<GetFn>(path, "testGetProtocol");
        release = pluginFunction<ReleaseFn>(path, "testReleaseProtocol");
    }
    int protocolUses(const char* name) {
        Telvar::ProtocolRef* entry = manager->protocols().findProtocol(name);
        return entry != nullptr ? entry->getUseCount() : -1;
    }

    PluginFolder userFolder;
    GetFn get = nullptr;
    ReleaseFn release = nullptr;
    const std::uint32_t interfaces[1] = {0x0A000001};
};

// --- one library under two path texts ----------------------------------------

// A use of either registry, taken on the entry that the folder's second path
// text filed. Protocol uses are given back; discovery uses last until the
// manager goes.
struct TwoPathCase {
    const char* plugin;
    bool protocol;
};

class TwoPathTextsTest : public RegistryLifetimeTest,
                         public ::testing::WithParamInterface<TwoPathCase> {};

TEST_P(TwoPathTextsTest, LibraryStaysWhileAnyOfItsEntriesIsInUse) {
    const TwoPathCase& c = GetParam();
    loadProtocolUser();
    PluginFolder folder{c.plugin};
    const std::string dir = folder.folder();
    ASSERT_EQ(manager->loadAllPlugin(dir.c_str(), Telvar::LoadAll), 1);
    ASSERT_EQ(manager->loadAllPlugin((dir + "/").c_str(), Telvar::LoadAll), 1);
    const std::string first = folder.path(pluginFile(c.plugin));
    const std::string second =
        platform::fullPath(dir + "/") + platform::pathSeparator + pluginFile(c.plugin);

    if (c.protocol)
        ASSERT_NE(get("TestProtocol"), nullptr);
    else
        manager->sendBlink("TestDiscovery", "device", interfaces, 1);
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 0);
    EXPECT_EQ(manager->unLoadPlugin(second.c_str()), 0);
    EXPECT_TRUE(moduleIsLoaded(first));
    if (!c.protocol) return;

    release("TestProtocol");
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 1);
    EXPECT_EQ(manager->unLoadPlugin(second.c_str()), 1);
    EXPECT_FALSE(moduleIsLoaded(first));
}

INSTANTIATE_TEST_SUITE_P(Registries, TwoPathTextsTest,
                         ::testing::Values(TwoPathCase{"prot_basic", true},
                                           TwoPathCase{"discovery_basic", false}),
                         [](const auto& info) { return std::string(info.param.plugin); });

// --- a refused plug-in whose entries were taken into use ---------------------

// After the refusal answers, how the library that still had devices goes.
struct RefusalCase {
    const char* label;
    std::function<void(Telvar::PluginMan*&, const std::string& other)> next;
};

class RefusalTest : public RegistryLifetimeTest,
                    public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NoDeviceAfterTheRefusalAndTheLibraryGoesAfterItsLastUse) {
    PluginFolder folder{"dev_hold_model_1", "dev_second"};
    const std::string path = folder.path(pluginFile("dev_hold_model_1"));
    const std::string other = folder.path(pluginFile("dev_second"));

    // Creators run while the load is held between its two models, so model 0
    // is in use when the kind is refused.
    std::atomic<bool> refused{false};
    std::atomic<int> afterRefusal{0};
    std::atomic<int> madeAfterRefusal{0};
    std::vector<std::vector<INetworkCamera*>> made(3);
    std::vector<std::thread> creators;
    for (std::size_t t = 0; t < made.size(); ++t) {
        creators.emplace_back([&, t] {
            for (int attempt = 0; afterRefusal < 300; ++attempt) {
                const bool late = refused;
                char model[] = "Model0";
                char address[] = "10.0.0.9";
                INetworkCamera* device =
                    manager->NDeviceCreate(attempt, "TestVendor", model, "u", "p", 80, address);
                if (late) ++afterRefusal;
                if (device == nullptr) {
                    std::this_thread::yield();
                    continue;
                }
                made[t].push_back(device);
                if (late) ++madeAfterRefusal;
            }
        });
    }
    EXPECT_FALSE(manager->loadPlugin(path.c_str(), Telvar::LoadProtocol));
    refused = true;
    for (std::thread& creator : creators) creator.join();

    std::size_t devices = 0;
    for (const auto& list : made) devices += list.size();
    ASSERT_GT(devices, 0u) << "no device was made while the load ran";
    EXPECT_EQ(madeAfterRefusal, 0);
    EXPECT_EQ(manager->EnumDev(nullptr), 0u);
    EXPECT_TRUE(moduleIsLoaded(path));

    for (auto& list : made) {
        for (INetworkCamera* device : list) {
            device->Release();
            delete device;
        }
    }
    EXPECT_TRUE(moduleIsLoaded(path));  // never freed from inside a give-back
    GetParam().next(manager, other);
    EXPECT_FALSE(moduleIsLoaded(path));
}

INSTANTIATE_TEST_SUITE_P(
    NextCall, RefusalTest,
    ::testing::Values(
        RefusalCase{"unloadOfAnotherPath",
                    [](Telvar::PluginMan*& m, const std::string& other) {
                        EXPECT_EQ(m->unLoadPlugin(other.c_str()), 1);  // not loaded
                    }},
        RefusalCase{"loadOfAnother",
                    [](Telvar::PluginMan*& m, const std::string& other) {
                        EXPECT_TRUE(m->loadPlugin(other.c_str(), Telvar::LoadAll));
                    }},
        RefusalCase{"destruction",
                    [](Telvar::PluginMan*& m, const std::string&) {
                        Telvar::PluginMan::free_instance();
                        m = Telvar::PluginMan::get_instance();
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// A host loads the folder again with other flags: the protocol it filed again
// is refused, and filing out by library takes the entry in use out of lookup
// too. The give-back by name must still reach it, not the protocol of the same
// name loaded later.
TEST_F(RegistryLifetimeTest, GiveBackReachesTheWithdrawnProtocol) {
    loadProtocolUser();
    PluginFolder folder{"prot_basic"};
    PluginFolder later{"prot_same_name"};
    const std::string path = folder.path(pluginFile("prot_basic"));
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 1);
    Telvar::ProtInterfWrap* table = get("TestProtocol");
    ASSERT_NE(table, nullptr);

    EXPECT_EQ(manager->loadAllPlugin((folder.folder() + "/").c_str(), Telvar::LoadDevice), 0);
    EXPECT_TRUE(manager->getProtocolStore().enumProtocols().empty());
    EXPECT_EQ(get("TestProtocol"), nullptr);
    EXPECT_NE(table->PConnect, nullptr);  // the use taken stays valid

    ASSERT_EQ(manager->loadAllPlugin(later.folder().c_str(), Telvar::LoadAll), 1);
    release("TestProtocol");
    EXPECT_EQ(protocolUses("TestProtocol"), 0);  // the later one's count is untouched
    ASSERT_NE(get("TestProtocol"), nullptr);     // and it has its own table
    release("TestProtocol");
    EXPECT_EQ(protocolUses("TestProtocol"), 0);

    EXPECT_TRUE(moduleIsLoaded(path));
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_FALSE(moduleIsLoaded(path));
}

// A give-back names no entry, so it cannot tell which holder of a repeated
// name gave back: whichever gives back first, the withdrawn table stays valid
// until the name's last use ends, and both libraries can go afterwards.
struct GiveBackOrder {
    const char* label;
    bool laterHolderFirst;
};

class GiveBackOrderTest : public RegistryLifetimeTest,
                          public ::testing::WithParamInterface<GiveBackOrder> {};

TEST_P(GiveBackOrderTest, WithdrawnTableStaysUntilTheLastUseOfItsName) {
    loadProtocolUser();
    PluginFolder folder{"prot_basic"};
    PluginFolder later{"prot_same_name"};
    const std::string path = folder.path(pluginFile("prot_basic"));
    const std::string laterPath = later.path(pluginFile("prot_same_name"));
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 1);
    Telvar::ProtInterfWrap* withdrawnTable = get("TestProtocol");
    ASSERT_NE(withdrawnTable, nullptr);
    EXPECT_EQ(manager->loadAllPlugin((folder.folder() + "/").c_str(), Telvar::LoadDevice), 0);
    ASSERT_EQ(manager->loadAllPlugin(later.folder().c_str(), Telvar::LoadAll), 1);
    Telvar::ProtInterfWrap* laterTable = get("TestProtocol");
    ASSERT_NE(laterTable, nullptr);

    release("TestProtocol");
    // The holder that has not given back still calls through its table
    // (under AddressSanitizer a freed table is a use after free here), and a
    // load or unload meanwhile keeps the withdrawn library.
    Telvar::ProtInterfWrap* held = GetParam().laterHolderFirst ? withdrawnTable : laterTable;
    EXPECT_NE(held->PConnect, nullptr);
    EXPECT_EQ(manager->loadAllPlugin(userFolder.folder().c_str(), Telvar::LoadAll), 1);
    EXPECT_TRUE(moduleIsLoaded(path));
    EXPECT_NE(held->PConnect, nullptr);

    release("TestProtocol");
    EXPECT_EQ(protocolUses("TestProtocol"), 0);
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_EQ(manager->unLoadPlugin(laterPath.c_str()), 1);
    EXPECT_FALSE(moduleIsLoaded(path));
    EXPECT_FALSE(moduleIsLoaded(laterPath));
}

INSTANTIATE_TEST_SUITE_P(Holders, GiveBackOrderTest,
                         ::testing::Values(GiveBackOrder{"LaterHolderFirst", true},
                                           GiveBackOrder{"WithdrawnHolderFirst", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- registrations that throw -------------------------------------------------

TEST_F(RegistryLifetimeTest, RetriedThrowingRegistrationHoldsTheLibraryOnce) {
    PluginFolder folder{"dev_throwing"};
    const std::string path = folder.path(pluginFile("dev_throwing"));
    const std::string doubled = folder.folder() + "//" + pluginFile("dev_throwing");
    auto& held = manager->*privateMember(ThrownPluginsTag{});

    for (int retry = 0; retry < 4; ++retry) {
        EXPECT_THROW(manager->loadPlugin(path.c_str(), Telvar::LoadAll), std::runtime_error);
        EXPECT_THROW(manager->loadPlugin(doubled.c_str(), Telvar::LoadAll), std::runtime_error);
        EXPECT_EQ(held.size(), 1u) << "retry " << retry;
    }
    EXPECT_TRUE(moduleIsLoaded(path));
    Telvar::PluginMan::free_instance();
    EXPECT_FALSE(moduleIsLoaded(path));
    manager = Telvar::PluginMan::get_instance();
}

}  // namespace
