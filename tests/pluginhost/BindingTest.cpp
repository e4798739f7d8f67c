// Binding a model's entry table by name: per-model names, required entries,
// text-stream tables and their defaults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PluginFolder.h"
#include "pluginhost/DevInterfWrap.h"

namespace {

using testsupport::callLogOf;
using testsupport::ManagerTest;
using testsupport::PluginFolder;
using Telvar::DevHandle;
using Telvar::DevInterfWrap;

const DevHandle handle = reinterpret_cast<DevHandle>(0x1234);

class BindingTest : public ManagerTest {
protected:
    // Loads the plug-in and takes a use of one of its models.
    DevInterfWrap* bind(const std::string& plugin, const char* vendor, const char* model) {
        path = folder.add(plugin);
        EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
        Telvar::CameraRef* entry = manager->getDeviceStore().GetCameraRef(vendor, model);
        DevInterfWrap* table = entry != nullptr ? entry->acquire() : nullptr;
        if (table != nullptr) used.push_back(entry);
        return table;
    }
    void TearDown() override {
        for (Telvar::CameraRef* entry : used) entry->release();
        ManagerTest::TearDown();
    }
    std::string lastCall() const { return callLogOf(path).snapshot().back().name; }

    PluginFolder folder;
    std::string path;
    std::vector<Telvar::CameraRef*> used;
};

struct PerModelCase {
    const char* plugin;
    const char* model;
    bool binds;
    const char* entryCalled;  // by GetId (or createDevice)
};

class PerModelNameTest : public BindingTest, public ::testing::WithParamInterface<PerModelCase> {};

TEST_P(PerModelNameTest, PerModelNameWinsOverThePlainOne) {
    const PerModelCase& c = GetParam();
    DevInterfWrap* table = bind(c.plugin, "TestVendor", c.model);
    ASSERT_EQ(table != nullptr, c.binds);
    if (table == nullptr) return;
    if (std::string(c.entryCalled).rfind("createDevice", 0) == 0)
        table->createDevice(1, "u", "p", 80, "a");
    else
        table->GetId(handle);
    EXPECT_EQ(lastCall(), c.entryCalled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PerModelNameTest,
    ::testing::Values(PerModelCase{"dev_getid_1", "Model0", true, "GetId"},
                      PerModelCase{"dev_getid_1", "Model1", true, "GetId_1"},
                      PerModelCase{"dev_getid_0_only", "Model0", true, "GetId_0"},
                      PerModelCase{"dev_getid_0_only", "Model1", false, ""},
                      PerModelCase{"dev_createdevice_0", "Model0", true, "createDevice_0"},
                      PerModelCase{"dev_createdevice_0", "Model1", true, "createDevice"},
                      PerModelCase{"dev_missing_entry", "Model0", false, ""}),
    [](const auto& info) {
        return std::string(info.param.plugin) + "_" + info.param.model;
    });

TEST_F(BindingTest, DeviceTableCallsEachEntryWithItsWords) {
    DevInterfWrap* table = bind("dev_basic", "TestVendor", "Model0");
    ASSERT_NE(table, nullptr);
    table->SetSecurityOpt(handle, 1, "cert.pem", 0);
    const auto call = callLogOf(path).snapshot().back();
    EXPECT_EQ(call.name, "SetSecurityOpt");
    ASSERT_EQ(call.words.size(), 4u);
    EXPECT_EQ(call.words[0], reinterpret_cast<std::uintptr_t>(handle));
    EXPECT_EQ(call.words[1], 1u);
}

TEST_F(BindingTest, DeviceModelsNeverFillTheCommandSlot) {
    // The test device plug-in exports "SendCmd" too; a device model ignores it.
    DevInterfWrap* table = bind("dev_basic", "TestVendor", "Model0");
    ASSERT_NE(table, nullptr);
    callLogOf(path).clear();
    EXPECT_EQ(table->SendCmd(1, 2, 3, 4, 5, 6, 7, handle), Telvar::ArgWord{21});
    EXPECT_TRUE(callLogOf(path).names().empty());
}

TEST_F(BindingTest, TextStreamTableUsesItsOwnEntries) {
    DevInterfWrap* table = bind("textstream_basic", "TextVendor", "Model1");
    ASSERT_NE(table, nullptr);
    const std::vector<std::pair<std::function<void()>, std::string>> calls{
        {[&] { table->GetId(handle); }, "TS_GetId"},
        {[&] { table->GetSigPort(handle); }, "TS_GetPort"},
        {[&] { table->SendCmd(1, 2, 3, 4, 5, 6, 7, handle); }, "TS_SendCmd"},
        {[&] { table->SET_DeviceBlob(1, 2, handle); }, "TS_SetConfigurationJSONBlob"},
        {[&] { table->DeviceConnect(handle); }, "TS_Connect"},
        {[&] { table->DeviceDisconnect(handle); }, "TS_Disconnect"},
        {[&] { table->Quit(handle); }, "TS_Quit"},
        {[&] { table->SetMetaDataClbk(nullptr, 0, nullptr, handle); }, "TS_SetMetaDataClbk"},
    };
    for (const auto& [call, entry] : calls) {
        call();
        EXPECT_EQ(lastCall(), entry);
    }
}

TEST_F(BindingTest, TextStreamDefaultsAnswerFixedValuesAndCallNothing) {
    DevInterfWrap* table = bind("textstream_basic", "TextVendor", "Model0");
    ASSERT_NE(table, nullptr);
    callLogOf(path).clear();

    EXPECT_EQ(table->GetIP(handle), 0u);
    EXPECT_EQ(table->GetUser(handle), nullptr);
    EXPECT_EQ(table->Connect(handle, 1), 0u);
    EXPECT_EQ(table->GetCodec(1, handle), 0u);
    char buffer[256] = "untouched";
    EXPECT_EQ(table->GetVideoChannelName(buffer, handle), 0u);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_FALSE(table->StartVideoDecoding(1, 2, handle));
    EXPECT_FALSE(table->StartAnalytics(1, handle));
    EXPECT_TRUE(table->StopVideoDecoding(1, handle));
    EXPECT_TRUE(table->StopAnalytics(1, handle));
    table->SetVideoClbk(nullptr, 0, nullptr, handle);
    table->SetImportClbk(nullptr, nullptr, nullptr, 0, 0, nullptr, handle);
    table->DeleteFactory(7);

    auto factory = std::make_shared<int>(5);
    table->SetDecoderFactory(factory, handle);
    table->SetAnalyticFactory(factory, handle);
    EXPECT_EQ(factory.use_count(), 1);
    EXPECT_TRUE(callLogOf(path).names().empty());
}

TEST_F(BindingTest, DefaultsTableHasEverySlotButCreation) {
    DevInterfWrap table;
    table.setDefaults();
    EXPECT_TRUE(table.ok);
    EXPECT_EQ(table.createDevice, nullptr);
#define TELVAR_EXPECT_FILLED(name, def, result, params, args) \
    if (std::string(#name) != "createDevice") {                \
        EXPECT_NE(table.name, nullptr) << #name;                 \
    }
    TELVAR_DEVICE_SLOTS(TELVAR_EXPECT_FILLED)
#undef TELVAR_EXPECT_FILLED
}

}  // namespace
