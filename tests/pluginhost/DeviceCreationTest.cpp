// Creating device objects: from the registry, from separate arguments with
// the "JX" rewrite, and from JSON descriptions with their error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "PluginFolder.h"
#include "telvar/NetDevice.h"

namespace {

using testsupport::callLogOf;
using testsupport::ManagerTest;
using testsupport::PluginFolder;
using testsupport::pluginFunction;
using Word = Telvar::ArgWord;

using SetResultFn = void (*)(const char*, std::uintptr_t);
using TextArgumentFn = const char* (*)(const char*, std::size_t);

constexpr Word deviceHandle = 0xBEEF;

class DeviceCreationTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        for (const char* plugin : {"dev_object", "json_hisilicon", "json_nvidia", "map_brevant"}) {
            paths[plugin] = folder.add(plugin);
            ASSERT_TRUE(manager->loadPlugin(paths[plugin].c_str(), Telvar::LoadAll));
        }
        setResult("dev_object", "createDevice", deviceHandle);
    }
    void TearDown() override {
        for (INetworkCamera* device : made) {
            device->Release();
            delete device;
        }
        ManagerTest::TearDown();
    }

    INetworkCamera* keep(INetworkCamera* device) {
        if (device != nullptr) made.push_back(device);
        return device;
    }
    testplugin::CallLog& log(const char* plugin) { return callLogOf(paths[plugin]); }
    void setResult(const char* plugin, const char* entry, std::uintptr_t value) {
        pluginFunction<SetResultFn>(paths[plugin], "testSetResult")(entry, value);
    }
    std::string textArgument(const char* plugin, const char* entry, std::size_t index) {
        const char* text =
            pluginFunction<TextArgumentFn>(paths[plugin], "testTextArgument")(entry, index);
        return text != nullptr ? text : "(none)";
    }
    // The calls of one entry.
    std::vector<testplugin::CallRecord> calls(const char* plugin, const std::string& entry) {
        std::vector<testplugin::CallRecord> out;
        for (const auto& call : log(plugin).snapshot())
            if (call.name == entry) out.push_back(call);
        return out;
    }
    int useCount(const char* vendor, const char* model) {
        return manager->getDeviceStore().GetCameraRef(vendor, model)->getUseCount();
    }

    PluginFolder folder;
    std::map<std::string, std::string> paths;
    std::vector<INetworkCamera*> made;
};

// --- from separate arguments ------------------------------------------------------

TEST_F(DeviceCreationTest, ThePluginGetsTheArgumentsButVendorAndModel) {
    std::string model = "Model0";
    char address[] = "192.168.1.9";
    INetworkCamera* device =
        keep(manager->NDeviceCreate(77, "TestVendor", model.data(), "admin", "pw", 8080, address));
    ASSERT_NE(device, nullptr);
    const auto created = calls("dev_object", "createDevice");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].words[0], 77u);
    EXPECT_EQ(created[0].words[3], 8080u);
    EXPECT_EQ(created[0].words[4], reinterpret_cast<Word>(address));
    EXPECT_EQ(textArgument("dev_object", "createDevice", 0), "admin");
    EXPECT_EQ(textArgument("dev_object", "createDevice", 1), "pw");
    EXPECT_STREQ(device->GetModel(), "Model0");
    EXPECT_EQ(useCount("TestVendor", "Model0"), 1);
    // The object drives the device by the handle the plug-in returned.
    device->GetId();
    EXPECT_EQ(calls("dev_object", "GetId")[0].words, (std::vector<Word>{deviceHandle}));
}

TEST_F(DeviceCreationTest, UnknownPairsCreateNothingAndCallNoPlugin) {
    const struct {
        const char* vendor;
        const char* model;
    } cases[] = {{"TestVendor", "Model9"}, {"NoVendor", "Model0"}, {"testvendor", "Model0"},
                 {"TestVendor", "model0"}, {"TestVendor", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + "/" + c.model);
        std::string model = c.model;
        char address[] = "a";
        EXPECT_EQ(manager->NDeviceCreate(1, c.vendor, model.data(), "u", "p", 1, address), nullptr);
    }
    EXPECT_TRUE(calls("dev_object", "createDevice").empty());
    EXPECT_EQ(useCount("TestVendor", "Model0"), 0);
}

TEST_F(DeviceCreationTest, ANullHandleStillMakesADevice) {
    setResult("dev_object", "createDevice", 0);
    std::string model = "Model0";
    char address[] = "a";
    INetworkCamera* device =
        keep(manager->NDeviceCreate(1, "TestVendor", model.data(), "u", "p", 1, address));
    ASSERT_NE(device, nullptr);
    device->GetId();
    EXPECT_EQ(calls("dev_object", "GetId")[0].words, (std::vector<Word>{0}));
}

TEST_F(DeviceCreationTest, AThrowingPluginYieldsNullAndTheModelUseGoesBack) {
    setResult("dev_object", "createDevice.throw", 1);
    std::string model = "Model0";
    char address[] = "a";
    EXPECT_EQ(manager->NDeviceCreate(1, "TestVendor", model.data(), "u", "p", 1, address), nullptr);
    EXPECT_EQ(useCount("TestVendor", "Model0"), 0);
    // Nothing holds the plug-in any longer.
    EXPECT_EQ(manager->unLoadPlugin(paths["dev_object"].c_str()), 1);
}

TEST_F(DeviceCreationTest, BrevantJXModelsAreCreatedAsJX) {
    const struct {
        const char* vendor;
        const char* model;
        const char* modelAfter;
        bool created;
    } cases[] = {
        {"BrevantD", "JX-500", "JX", true},   {"BrevantD", "JX", "JX", true},
        {"BrevantDX", "JX12", "JX", false},   {"BrevantD", "QW-1", "QW-1", false},
        {"BrevantD", "QW", "QW", true},       {"Brevant", "JX-5", "JX-5", false},
        {"brevantd", "JX-5", "JX-5", false},  {"BrevantD", "jx-5", "jx-5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + "/" + c.model);
        char model[32];
        std::snprintf(model, sizeof model, "%s", c.model);
        char address[] = "a";
        INetworkCamera* device = keep(manager->NDeviceCreate(1, c.vendor, model, "u", "p", 1, address));
        EXPECT_STREQ(model, c.modelAfter);
        EXPECT_EQ(device != nullptr, c.created);
        if (device != nullptr) {
            EXPECT_STREQ(device->GetModel(), c.modelAfter);
        }
    }
}

// --- from a JSON description --------------------------------------------------------

const std::string credentials =
    R"("Id":5,"Vendor":"TestVendor","Model":"Model0","UserName":"admin","Password":"pw","Port":554,"IP":"10.1.2.3")";

TEST_F(DeviceCreationTest, InvalidDescriptionsReportTheFirstFault) {
    const std::string deep = R"({"Deep":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const struct {
        std::string description;
        const char* error;
    } cases[] = {
        {"not json", " Error Parsing JSON Init"},
        {"", " Error Parsing JSON Init"},
        {R"({"Id":1,)", " Error Parsing JSON Init"},
        {"{" + credentials + "} trailing", " Error Parsing JSON Init"},
        {R"([{"Id":1}])", " Error Parsing JSON Init"},
        {std::string(100000, '[') + std::string(100000, ']'), " Error Parsing JSON Init"},
        {"{" + credentials + R"(,"r":0.00000000000000000000000000000000000000000000000000000e-2147483619})",
         " Error Parsing JSON Init"},
        {deep, "Id is Missing"},
        {"{}", "Id is Missing"},
        {R"({"Vendor":"TestVendor","Model":"Model0"})", "Id is Missing"},
        {R"({"Id":"1","Vendor":"TestVendor","Model":"Model0"})", "Id is Missing"},
        {R"({"Id":1.5,"Vendor":"TestVendor","Model":"Model0"})", "Id is Missing"},
        {R"({"Id":1})", "Vendor is Missing"},
        {R"({"Id":1,"Vendor":7,"Model":"Model0"})", "Vendor is Missing"},
        {R"({"Id":1,"Vendor":"TestVendor"})", "Model is Missing"},
        {R"({"Id":1,"Vendor":"TestVendor","Model":"Model0"})", "Username is Missing"},
        {R"({"Id":1,"Vendor":"NVIDIA","Model":"Analog Camera"})", "Username is Missing"},
        {R"({"Id":1,"Vendor":"TestVendor","Model":"Model0","UserName":"u"})",
         "Password is Missing"},
        {R"({"Id":1,"Vendor":"TestVendor","Model":"Model0","UserName":"u","Password":"p"})",
         "Port is Missing"},
        {R"({"Id":1,"Vendor":"TestVendor","Model":"Model0","UserName":"u","Password":"p","Port":"80"})",
         "Port is Missing"},
        {R"({"Id":1,"Vendor":"TestVendor","Model":"Model0","UserName":"u","Password":"p","Port":80})",
         "IP is Missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description.substr(0, 80));
        std::string error = "earlier text";
        EXPECT_EQ(manager->NDeviceCreateJSON(c.description, error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    for (const char* plugin : {"dev_object", "json_nvidia"})
        EXPECT_TRUE(calls(plugin, "createDevice").empty());
}

TEST_F(DeviceCreationTest, DescriptionWithCredentialsCreatesAndSetsSecurityOptions) {
    const struct {
        std::string members;
        Word secure;
        const char* certificate;
        Word enforce;
    } cases[] = {
        {"", 0, "", 0},
        {R"(,"SecureConnection":true,"CertificateFilename":"c.pem","EnforceAuthentication":true)", 1,
         "c.pem", 1},
        {R"(,"SecureConnection":"true","EnforceAuthentication":1)", 0, "", 0},
        {R"(,"SecureConnection":false,"EnforceAuthentication":null,"CertificateFilename":7)", 0, "",
         0},
        {R"(,"EnforceAuthentication":true)", 0, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        log("dev_object").clear();
        std::string error = "earlier text";
        INetworkCamera* device = keep(manager->NDeviceCreateJSON("{" + credentials + c.members + "}", error));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(error, "earlier text");
        EXPECT_EQ(log("dev_object").names(),
                  (std::vector<std::string>{"createDevice", "SetSecurityOpt"}));
        const auto created = calls("dev_object", "createDevice");
        EXPECT_EQ(created[0].words[0], 5u);
        EXPECT_EQ(created[0].words[3], 554u);
        EXPECT_EQ(textArgument("dev_object", "createDevice", 0), "admin");
        EXPECT_EQ(textArgument("dev_object", "createDevice", 1), "pw");
        EXPECT_EQ(textArgument("dev_object", "createDevice", 2), "10.1.2.3");
        const auto security = calls("dev_object", "SetSecurityOpt");
        EXPECT_EQ(security[0].words[0], deviceHandle);
        EXPECT_EQ(security[0].words[1], c.secure);
        EXPECT_EQ(security[0].words[3], c.enforce);
        EXPECT_EQ(textArgument("dev_object", "SetSecurityOpt", 0), c.certificate);
    }
}

TEST_F(DeviceCreationTest, DescriptionNumbersAreTakenAsTheirLowBits) {
    const struct {
        std::string description;
        Word id;
        Word port;
    } cases[] = {
        {R"({"Id":4294967295,"Vendor":"TestVendor","Model":"Model0","UserName":"u","Password":"p","Port":65535,"IP":"i"})",
         0xFFFFFFFF, 65535},
        {R"({"Id":-1,"Vendor":"TestVendor","Model":"Model0","UserName":"u","Password":"p","Port":65537,"IP":"i"})",
         0xFFFFFFFF, 1},
        // The first of two members of one name counts.
        {R"({"Id":3,"Id":4,"Vendor":"TestVendor","Model":"Model0","UserName":"u","Password":"p","Port":80,"Port":81,"IP":"i"})",
         3, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        log("dev_object").clear();
        std::string error;
        ASSERT_NE(keep(manager->NDeviceCreateJSON(c.description, error)), nullptr);
        const auto created = calls("dev_object", "createDevice");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].words[0], c.id);
        EXPECT_EQ(created[0].words[3], c.port);
    }
}

TEST_F(DeviceCreationTest, AFailedCreationLeavesTheErrorTextAlone) {
    std::string error = "earlier text";
    const std::string unknownModel =
        R"({"Id":1,"Vendor":"TestVendor","Model":"Model9","UserName":"u","Password":"p","Port":1,"IP":"i"})";
    EXPECT_EQ(manager->NDeviceCreateJSON(unknownModel, error), nullptr);
    setResult("dev_object", "createDevice.throw", 1);
    EXPECT_EQ(manager->NDeviceCreateJSON("{" + credentials + "}", error), nullptr);
    EXPECT_EQ(error, "earlier text");
    EXPECT_TRUE(calls("dev_object", "SetSecurityOpt").empty());
}

TEST_F(DeviceCreationTest, SomeVendorsAreCreatedFromTheWholeDescription) {
    const struct {
        const char* plugin;
        std::string description;
    } cases[] = {
        {"json_hisilicon", R"({"Id":9,"Vendor":"Hisilicon","Model":"Model0"})"},
        {"json_hisilicon",
         R"({"Model":"Model0","UserName":"ignored","Port":"not read","Vendor":"Hisilicon","Id":9,"SecureConnection":true})"},
        {"json_nvidia", R"({"Id":9,"Vendor":"NVIDIA","Model":"Other"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        log(c.plugin).clear();
        std::string error = "earlier text";
        // Text after a NUL is not part of the description.
        std::string description = c.description;
        description += std::string(1, '\0') + "after the NUL";
        ASSERT_NE(keep(manager->NDeviceCreateJSON(description, error)), nullptr);
        EXPECT_EQ(error, "earlier text");
        EXPECT_EQ(log(c.plugin).names(), (std::vector<std::string>{"createDevice"}));
        const auto created = calls(c.plugin, "createDevice");
        EXPECT_EQ(created[0].words[0], 9u);
        EXPECT_EQ(created[0].words[3], 0u);
        EXPECT_EQ(textArgument(c.plugin, "createDevice", 0), "");
        EXPECT_EQ(textArgument(c.plugin, "createDevice", 1), "");
        EXPECT_EQ(textArgument(c.plugin, "createDevice", 2), c.description);
    }
}

TEST_F(DeviceCreationTest, TheJXRewriteIsNotAppliedToDescriptions) {
    std::string error;
    const std::string description =
        R"({"Id":1,"Vendor":"BrevantD","Model":"JX-500","UserName":"u","Password":"p","Port":1,"IP":"i"})";
    EXPECT_EQ(manager->NDeviceCreateJSON(description, error), nullptr);
    EXPECT_EQ(error, "");
}

}  // namespace
