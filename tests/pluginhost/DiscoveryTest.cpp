// The discovery registry and its forwarders: names, job order and indexes,
// the 30-method limit, the text forms, forwarded arguments, -1 answers,
// removal and the release at destruction.
#include <algorithm>
#include <cstring>
#include <functional>

#include "DiscoveryFixture.h"
#include "telvar/DiscMethStore.h"

namespace {

using discoverytest::DiscoveryTest;
using discoverytest::Report;
using discoverytest::Reports;
using discoverytest::SetResultFn;
using discoverytest::SetReportsFn;
using discoverytest::text;
using testsupport::pluginFile;

const std::uint32_t interfaces[2] = {0x0100A8C0, 0x0101A8C0};  // 192.168.0.1, 192.168.1.1

std::vector<std::string> names(const std::vector<Report>& reports) {
    std::vector<std::string> result;
    for (const auto& report : reports)
        for (const std::string& name : report.deviceNames) result.push_back(name);
    return result;
}

// --- registration -------------------------------------------------------

TEST_F(DiscoveryTest, NameEntryGetsAnEmpty64ByteBuffer) {
    const std::string path = load("discovery_basic");
    const auto registered = calls(path, "GetDiscName");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].words, (std::vector<std::uintptr_t>{64, 0}));
    EXPECT_EQ(manager->getDiscoveryStore().enumDiscoverers(),
              std::vector<std::string>{"TestDiscovery"});
}

struct NameCase {
    const char* variant;
    std::vector<std::string> filed;
};

class DiscoveryNameTest : public DiscoveryTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DiscoveryNameTest, FilesTheNameUpToItsNulWithin63Characters) {
    const std::string path = load(GetParam().variant);
    EXPECT_EQ(manager->getDiscoveryStore().enumDiscoverers(), GetParam().filed);
    // Whatever was filed, nothing is in use: the plug-in can go.
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    EXPECT_TRUE(manager->getDiscoveryStore().enumDiscoverers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, DiscoveryNameTest,
    ::testing::Values(
        NameCase{"discovery_name_63",
                 {"LongDiscoveryMethodName-012345678901234567890123456789012345678"}},
        NameCase{"discovery_name_without_nul", {std::string(63, 'N')}},
        NameCase{"discovery_no_getdiscname", {}}),
    [](const auto& info) { return std::string(info.param.variant); });

// --- listing and look-up ------------------------------------------------

TEST_F(DiscoveryTest, ListsNewestFirstAndEnumeratesOldestFirst) {
    load("discovery_basic", "First", pluginFile("a"));
    load("discovery_basic", "Second", pluginFile("b"));
    load("discovery_basic", "Third", pluginFile("c"));

    EXPECT_EQ(manager->getDiscoveryStore().enumDiscoverers(),
              (std::vector<std::string>{"First", "Second", "Third"}));
    std::vector<std::string> listed{"earlier"};
    EXPECT_EQ(manager->discoveries().listDiscoverers(listed), 3);
    EXPECT_EQ(listed, (std::vector<std::string>{"earlier", "Third", "Second", "First"}));
}

TEST_F(DiscoveryTest, EqualNamesReachTheMethodRegisteredLast) {
    const std::string older = load("discovery_basic", "", pluginFile("older"));
    const std::string newer = load("discovery_basic", "", pluginFile("newer"));
    Reports reports;

    EXPECT_EQ(manager->getDiscoveryStore().enumDiscoverers(),
              (std::vector<std::string>{"TestDiscovery", "TestDiscovery"}));
    const Telvar::DiscRef* found = manager->discoveries().findDiscoverer("TestDiscovery");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getModule(), held[1]);

    manager->findAllDev(&Reports::receive, &reports, interfaces, 1);
    EXPECT_EQ(manager->sendBlink("TestDiscovery", "device", interfaces, 1), 0);

    const auto runs = calls(newer, "DFind");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].words[4], 0u);
    EXPECT_EQ(runs[1].words[4], 1u);
    EXPECT_EQ(calls(newer, "DSendBlink").size(), 1u);
    EXPECT_TRUE(calls(older, "DFind").empty());
    EXPECT_TRUE(calls(older, "DSendBlink").empty());
}

// --- discovery runs -----------------------------------------------------

TEST_F(DiscoveryTest, RunCallsEveryMethodNewestFirstWithItsJobIndex) {
    const std::vector<std::string> paths{load("discovery_basic", "First", pluginFile("a")),
                                         load("discovery_basic", "Second", pluginFile("b")),
                                         load("discovery_basic", "Third", pluginFile("c"))};
    for (const std::string& path : paths) control<SetReportsFn>(path, "testSetReports")(1, 0);
    Reports reports;

    manager->findAllDev(&Reports::receive, &reports, interfaces, 2);

    // The reports come on the calling thread, in the order the jobs ran.
    const std::vector<Report> received = reports.snapshot();
    EXPECT_EQ(names(received), (std::vector<std::string>{"Third 0", "Second 0", "First 0"}));
    for (const Report& report : received) {
        EXPECT_EQ(report.thread, std::this_thread::get_id());
        EXPECT_EQ(report.context, &reports);
        EXPECT_EQ(report.interfaceAddr, interfaces[0]);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto runs = calls(paths[i], "DFind");
        ASSERT_EQ(runs.size(), 1u) << paths[i];
        const std::vector<std::uintptr_t>& w = runs[0].words;
        ASSERT_NE(text(w[0]), nullptr);
        ASSERT_NE(text(w[1]), nullptr);
        EXPECT_STREQ(text(w[0]), "");
        EXPECT_STREQ(text(w[1]), "");
        EXPECT_EQ(w[2], reinterpret_cast<std::uintptr_t>(&Reports::receive));
        EXPECT_EQ(w[3], reinterpret_cast<std::uintptr_t>(&reports));
        EXPECT_EQ(w[4], paths.size() - 1 - i);
        EXPECT_EQ(w[5], reinterpret_cast<std::uintptr_t>(interfaces));
        EXPECT_EQ(w[6], 2u);
    }
}

TEST_F(DiscoveryTest, RunTakesThe30MethodsRegisteredLast) {
    constexpr int methods = Telvar::DiscMethStore::maxJobs + 1;
    std::vector<std::string> paths;
    for (int i = 0; i < methods; ++i) {
        const std::string name = "method" + std::to_string(i);
        paths.push_back(load("discovery_basic", name, pluginFile(name)));
    }
    ASSERT_EQ(manager->getDiscoveryStore().enumDiscoverers().size(), std::size_t(methods));

    manager->findAllDev(nullptr, nullptr, interfaces, 1);

    EXPECT_TRUE(calls(paths[0], "DFind").empty());
    for (int i = 1; i < methods; ++i) {
        const auto runs = calls(paths[i], "DFind");
        ASSERT_EQ(runs.size(), 1u) << paths[i];
        EXPECT_EQ(runs[0].words[4], std::uintptr_t(methods - 1 - i)) << paths[i];
    }
}

TEST_F(DiscoveryTest, RunSkipsAMethodWithoutDFind) {
    const std::string first = load("discovery_basic", "First", pluginFile("a"));
    const std::string middle = load("discovery_no_dfind", "Middle");
    const std::string last = load("discovery_basic", "Last", pluginFile("c"));

    manager->findAllDev(nullptr, nullptr, interfaces, 1);

    EXPECT_TRUE(calls(middle, "DFind").empty());
    ASSERT_EQ(calls(last, "DFind").size(), 1u);
    ASSERT_EQ(calls(first, "DFind").size(), 1u);
    EXPECT_EQ(calls(last, "DFind")[0].words[4], 0u);
    EXPECT_EQ(calls(first, "DFind")[0].words[4], 2u);
}

// One way of starting a run and the texts "DFind" then receives (none: no run).
struct TextCase {
    const char* label;
    std::function<void(Telvar::PluginMan&, Reports&)> run;
    const char* expectedFirst;
};

class DiscoveryTextTest : public DiscoveryTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DiscoveryTextTest, PassesTheFirstTextAndNeverASecond) {
    const std::string one = load("discovery_basic", "One", pluginFile("one"));
    const std::string two = load("discovery_basic", "Two", pluginFile("two"));
    Reports reports;

    GetParam().run(*manager, reports);

    for (const std::string& path : {one, two}) {
        const auto runs = calls(path, "DFind");
        if (GetParam().expectedFirst == nullptr) {
            EXPECT_TRUE(runs.empty()) << path;
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << path;
        ASSERT_NE(text(runs[0].words[0]), nullptr);
        ASSERT_NE(text(runs[0].words[1]), nullptr);
        EXPECT_STREQ(text(runs[0].words[0]), GetParam().expectedFirst);
        EXPECT_STREQ(text(runs[0].words[1]), "");
    }
}

const auto receive = &Reports::receive;

INSTANTIATE_TEST_SUITE_P(
    TextForms, DiscoveryTextTest,
    ::testing::Values(
        TextCase{"findAllDev",
                 [](Telvar::PluginMan& m, Reports& r) { m.findAllDev(receive, &r, interfaces, 1); },
                 ""},
        TextCase{"oneText",
                 [](Telvar::PluginMan& m, Reports& r) {
                     m.findDevices("abc", receive, &r, interfaces, 1);
                 },
                 "abc"},
        TextCase{"oneNullText",
                 [](Telvar::PluginMan& m, Reports& r) {
                     m.findDevices(static_cast<const char*>(nullptr), receive, &r, interfaces, 1);
                 },
                 ""},
        TextCase{"firstTextOnly",
                 [](Telvar::PluginMan& m, Reports& r) {
                     m.findDevices("abc", nullptr, receive, &r, interfaces, 1);
                 },
                 "abc"},
        TextCase{"secondTextOnly",
                 [](Telvar::PluginMan& m, Reports& r) {
                     m.findDevices(nullptr, "xyz", receive, &r, interfaces, 1);
                 },
                 ""},
        TextCase{"bothTexts",
                 [](Telvar::PluginMan& m, Reports& r) {
                     m.findDevices("abc", "xyz", receive, &r, interfaces, 1);
                 },
                 nullptr},
        TextCase{"bothTextsEmpty",
                 [](Telvar::PluginMan& m, Reports& r) {
                     m.findDevices("", "", receive, &r, interfaces, 1);
                 },
                 nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiscoveryTest, RunWithNothingRegisteredCallsNothing) {
    Reports reports;
    manager->findAllDev(&Reports::receive, &reports, interfaces, 1);
    EXPECT_TRUE(manager->discoveries().findDevices(nullptr, nullptr, &Reports::receive, &reports,
                                                   interfaces, 1));
    EXPECT_TRUE(reports.snapshot().empty());
}

// --- forwarding by name -------------------------------------------------

TEST_F(DiscoveryTest, SendBlinkForwardsTextArrayAndResult) {
    const std::string path = load("discovery_basic");
    control<SetResultFn>(path, "testSetResult")(7);

    EXPECT_EQ(manager->sendBlink("TestDiscovery", "00:11:22:33:44:55", interfaces, 2), 7);

    const auto blinks = calls(path, "DSendBlink");
    ASSERT_EQ(blinks.size(), 1u);
    EXPECT_STREQ(text(blinks[0].words[0]), "00:11:22:33:44:55");
    EXPECT_EQ(blinks[0].words[1], reinterpret_cast<std::uintptr_t>(interfaces));
    EXPECT_EQ(blinks[0].words[2], 2u);
}

TEST_F(DiscoveryTest, UpdateNetCfgPassesEightArgumentsAndTheWholeRecord) {
    const std::string path = load("discovery_basic");
    control<SetResultFn>(path, "testSetResult")(11);
    // Every byte distinct from its neighbours, the reserved ones included, so
    // a shifted or shortened copy shows.
    Telvar::NetCfgDesc config;
    auto* bytes = reinterpret_cast<unsigned char*>(&config);
    for (std::size_t i = 0; i < sizeof config; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);

    const std::uint32_t fifthValues[] = {0, 1, 0xFFFFFFFFu};
    for (std::uint32_t fifth : fifthValues)
        EXPECT_EQ(manager->updateNetCfg("TestDiscovery", "admin", "secret", 0x0A01A8C0, fifth,
                                        "00:11:22:33:44:55", "66:77:88:99:AA:BB", config,
                                        interfaces, 2),
                  11);

    const auto updates = calls(path, "DUpdateNetCfg");
    ASSERT_EQ(updates.size(), std::size(fifthValues));
    for (const auto& update : updates) {
        const std::vector<std::uintptr_t>& w = update.words;
        ASSERT_EQ(w.size(), 8u);
        EXPECT_STREQ(text(w[0]), "admin");
        EXPECT_STREQ(text(w[1]), "secret");
        EXPECT_EQ(w[2], 0x0A01A8C0u);
        EXPECT_STREQ(text(w[3]), "00:11:22:33:44:55");
        EXPECT_STREQ(text(w[4]), "66:77:88:99:AA:BB");
        EXPECT_EQ(std::memcmp(text(w[5]), bytes, sizeof config), 0);
        EXPECT_EQ(w[6], reinterpret_cast<std::uintptr_t>(interfaces));
        EXPECT_EQ(w[7], 2u);
    }
}

TEST_F(DiscoveryTest, IdentityResponseChoosesByRecordAndPassesFlagAsZeroOrOne) {
    const std::string path = load("discovery_basic");
    control<SetResultFn>(path, "testSetResult")(5);
    Telvar::DeviceDesc device{};
    std::strcpy(device.DiscoveryProtocol, "TestDiscovery");

    EXPECT_EQ(manager->IdentityResponseService(&device, interfaces, 2, true), 5);
    EXPECT_EQ(manager->IdentityResponseService(&device, interfaces, 2, false), 5);

    const auto answers = calls(path, "DIdentityResponseService");
    ASSERT_EQ(answers.size(), 2u);
    const auto expected = [&](std::uintptr_t flag) {
        return std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(&device),
                                           reinterpret_cast<std::uintptr_t>(interfaces), 2, flag};
    };
    EXPECT_EQ(answers[0].words, expected(1));
    EXPECT_EQ(answers[1].words, expected(0));
}

TEST_F(DiscoveryTest, IdentityResponseReadsAFullProtocolFieldWithoutNul) {
    const std::string name(sizeof(Telvar::DeviceDesc::DiscoveryProtocol), 'P');
    const std::string path = load("discovery_basic", name);
    Telvar::DeviceDesc device{};
    std::memcpy(device.DiscoveryProtocol, name.data(), name.size());
    device.canSetNetwork = 0x41414141;  // text-like bytes right after the field

    EXPECT_EQ(manager->IdentityResponseService(&device, interfaces, 1, true), 0);
    EXPECT_EQ(calls(path, "DIdentityResponseService").size(), 1u);
}

// --- -1 answers ---------------------------------------------------------

enum class Forwarder { Blink, NetCfg, Identity };

int forward(Telvar::PluginMan& manager, Forwarder forwarder, const char* name) {
    switch (forwarder) {
        case Forwarder::Blink:
            return manager.sendBlink(name, "device", interfaces, 1);
        case Forwarder::NetCfg:
            return manager.updateNetCfg(name, "u", "p", 1, 0, "m", "n", Telvar::NetCfgDesc{},
                                        interfaces, 1);
        case Forwarder::Identity: {
            Telvar::DeviceDesc device{};
            std::strncpy(device.DiscoveryProtocol, name, sizeof device.DiscoveryProtocol - 1);
            return manager.IdentityResponseService(&device, interfaces, 1, true);
        }
    }
    return 0;
}

const char* entryOf(Forwarder forwarder) {
    switch (forwarder) {
        case Forwarder::Blink:
            return "DSendBlink";
        case Forwarder::NetCfg:
            return "DUpdateNetCfg";
        case Forwarder::Identity:
            return "DIdentityResponseService";
    }
    return "";
}

struct RefusalCase {
    const char* label;
    const char* variant;  // null: nothing loaded
    const char* askedName;
    Forwarder forwarder;
};

class DiscoveryRefusalTest : public DiscoveryTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DiscoveryRefusalTest, AnswersMinusOneAndCallsNothing) {
    const RefusalCase& c = GetParam();
    const std::string path = c.variant != nullptr ? load(c.variant) : "";
    if (!path.empty()) control<SetResultFn>(path, "testSetResult")(3);

    EXPECT_EQ(forward(*manager, c.forwarder, c.askedName), -1);
    if (!path.empty()) {
        const std::vector<std::string> logged = testsupport::callLogOf(path).names();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), entryOf(c.forwarder)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DiscoveryRefusalTest,
    ::testing::Values(
        RefusalCase{"blinkNothingLoaded", nullptr, "TestDiscovery", Forwarder::Blink},
        RefusalCase{"netCfgNothingLoaded", nullptr, "TestDiscovery", Forwarder::NetCfg},
        RefusalCase{"identityNothingLoaded", nullptr, "TestDiscovery", Forwarder::Identity},
        RefusalCase{"blinkOtherName", "discovery_basic", "Other", Forwarder::Blink},
        RefusalCase{"blinkOtherCase", "discovery_basic", "testdiscovery", Forwarder::Blink},
        RefusalCase{"blinkPrefix", "discovery_basic", "TestDiscover", Forwarder::Blink},
        RefusalCase{"netCfgOtherName", "discovery_basic", "Other", Forwarder::NetCfg},
        RefusalCase{"identityOtherName", "discovery_basic", "Other", Forwarder::Identity},
        RefusalCase{"blinkWithoutEntry", "discovery_no_dsendblink", "TestDiscovery",
                    Forwarder::Blink},
        RefusalCase{"netCfgWithoutEntry", "discovery_no_dupdatenetcfg", "TestDiscovery",
                    Forwarder::NetCfg},
        RefusalCase{"identityWithoutEntry", "discovery_no_didentity", "TestDiscovery",
                    Forwarder::Identity}),
    [](const auto& info) { return std::string(info.param.label); });

// --- uses, removal and destruction --------------------------------------

struct RemovalCase {
    const char* label;
    std::function<void(Telvar::PluginMan&)> use;
    std::uint16_t unloadAnswer;
};

class DiscoveryRemovalTest : public DiscoveryTest,
                             public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(DiscoveryRemovalTest, RefusesRemovalOnceTheMethodWasCalled) {
    const std::string path = load("discovery_basic");
    GetParam().use(*manager);

    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), GetParam().unloadAnswer);
    EXPECT_EQ(manager->getDiscoveryStore().enumDiscoverers().size(),
              GetParam().unloadAnswer == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, DiscoveryRemovalTest,
    ::testing::Values(
        RemovalCase{"neverCalled", [](Telvar::PluginMan&) {}, 1},
        RemovalCase{"otherNameAsked",
                    [](Telvar::PluginMan& m) { forward(m, Forwarder::Blink, "Other"); }, 1},
        RemovalCase{"bothTextsRun",
                    [](Telvar::PluginMan& m) {
                        m.findDevices("a", "b", nullptr, nullptr, interfaces, 1);
                    },
                    1},
        RemovalCase{"run",
                    [](Telvar::PluginMan& m) { m.findAllDev(nullptr, nullptr, interfaces, 1); },
                    0},
        RemovalCase{"blink",
                    [](Telvar::PluginMan& m) { forward(m, Forwarder::Blink, "TestDiscovery"); },
                    0},
        RemovalCase{"netCfg",
                    [](Telvar::PluginMan& m) { forward(m, Forwarder::NetCfg, "TestDiscovery"); },
                    0},
        RemovalCase{"identity",
                    [](Telvar::PluginMan& m) {
                        forward(m, Forwarder::Identity, "TestDiscovery");
                    },
                    0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiscoveryTest, ForwarderFindingNoEntryStillKeepsItsUse) {
    const std::string path = load("discovery_no_dsendblink");
    EXPECT_EQ(manager->sendBlink("TestDiscovery", "device", interfaces, 1), -1);
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 0);
}

TEST_F(DiscoveryTest, RemovalOfAModuleWithoutMethodSucceeds) {
    load("discovery_no_getdiscname");
    EXPECT_TRUE(manager->discoveries().removePlugin(held[0]));
}

TEST_F(DiscoveryTest, DestructionReleasesOnlyMethodsCalledExactlyOnce) {
    const std::string never = load("discovery_basic", "Never", pluginFile("never"));
    const std::string once = load("discovery_basic", "Once", pluginFile("once"));
    const std::string twice = load("discovery_basic", "Twice", pluginFile("twice"));
    const std::string onceNoRelease = load("discovery_no_drelease", "OnceNoRelease");
    manager->sendBlink("Once", "device", interfaces, 1);
    manager->sendBlink("Twice", "device", interfaces, 1);
    manager->sendBlink("Twice", "device", interfaces, 1);
    manager->sendBlink("OnceNoRelease", "device", interfaces, 1);
    for (const std::string& path : {never, once, twice})
        EXPECT_TRUE(calls(path, "DRelease").empty()) << path;

    Telvar::PluginMan::free_instance();

    EXPECT_TRUE(calls(never, "DRelease").empty());
    EXPECT_EQ(calls(once, "DRelease").size(), 1u);
    EXPECT_TRUE(calls(twice, "DRelease").empty());
}

// --- the registry on its own --------------------------------------------

TEST_F(DiscoveryTest, RemovalTakesEveryEntryOfTheModule) {
    load("discovery_basic");
    Telvar::DiscMethStore store(nullptr);
    store.addDiscoverer(held[0]);
    store.addDiscoverer(held[0]);
    ASSERT_EQ(store.enumDiscoverers().size(), 2u);

    EXPECT_TRUE(store.removePlugin(held[0]));
    EXPECT_TRUE(store.enumDiscoverers().empty());
}

TEST_F(DiscoveryTest, LastUseGivenBackReleasesAndNextUseBindsAgain) {
    const std::string path = load("discovery_basic");
    Telvar::DiscRef entry("TestDiscovery", held[0]);

    const Telvar::DiscInterfWrap* table = entry.acquire();
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->DFind, nullptr);
    EXPECT_NE(table->DRelease, nullptr);
    EXPECT_NE(table->DUpdateNetCfg, nullptr);
    EXPECT_NE(table->DSendBlink, nullptr);
    EXPECT_NE(table->DIdentityResponseService, nullptr);
    entry.acquire();
    EXPECT_EQ(entry.getUseCount(), 2);

    entry.release();
    EXPECT_TRUE(calls(path, "DRelease").empty());
    entry.release();
    EXPECT_EQ(calls(path, "DRelease").size(), 1u);
    EXPECT_EQ(entry.getUseCount(), 0);

    ASSERT_NE(entry.acquire(), nullptr);
    EXPECT_NE(entry.acquire()->DSendBlink, nullptr);
}

}  // namespace
