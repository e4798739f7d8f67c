// The device model registry: registration calls, queries, uses and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginFolder.h"
#include "pluginhost/DevInterfWrap.h"

namespace {

using testsupport::callLogOf;
using testsupport::ManagerTest;
using testsupport::PluginFolder;
using testsupport::pluginFile;

class ModelRegistryTest : public ManagerTest {
protected:
    std::string load(PluginFolder& folder, const std::string& plugin) {
        const std::string path = folder.add(plugin);
        EXPECT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll)) << plugin;
        return path;
    }
    std::vector<std::string> modelNames() const {
        std::vector<std::string> names;
        for (const CDeviceDescr& d : manager->getDeviceStore().enumCameraModels())
            names.push_back(std::string(d.vendor) + "/" + d.model);
        return names;
    }
    PluginFolder folder;
};

TEST_F(ModelRegistryTest, ThreeModelsAreRegisteredInIndexOrder) {
    const std::string path = load(folder, "dev_three_models");
    const std::vector<std::string> calls{
        "registerPlugin",   "GetDeviceVendor", "GetDeviceModel_0", "GetXmlDesc_0", "SetProtInt",
        "GetDeviceVendor",  "GetDeviceModel_1", "GetXmlDesc_1",   "SetProtInt",  "GetDeviceVendor",
        "GetDeviceModel_2", "GetXmlDesc_2",     "SetProtInt"};
    EXPECT_EQ(callLogOf(path).names(), calls);

    const auto models = manager->getDeviceStore().enumCameraModels();
    ASSERT_EQ(models.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(models[i].model, "Model" + std::to_string(i));
        EXPECT_EQ(models[i].xmlDesc, 100 + i);
        EXPECT_EQ(models[i].xmlDescExtra, 200 + i);
        const Telvar::CameraRef* ref =
            manager->getDeviceStore().GetCameraRef("TestVendor", models[i].model);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->getModelIndex(), i);
        EXPECT_EQ(ref->getVendor(), models[i].vendor);  // the registry's own text
    }
}

TEST_F(ModelRegistryTest, RegistrationCallsGetTheirBuffersAndArguments) {
    const std::string path = load(folder, "dev_three_models");
    const auto calls = callLogOf(path).snapshot();
    std::vector<testplugin::CallRecord> setProtInt;
    for (const auto& call : calls) {
        if (call.name == "GetDeviceVendor" || call.name.rfind("GetDeviceModel_", 0) == 0) {
            EXPECT_EQ(call.words, std::vector<std::uintptr_t>{64}) << call.name;
        }
        if (call.name.rfind("GetXmlDesc_", 0) == 0) {
            EXPECT_EQ(call.words, (std::vector<std::uintptr_t>{0, 0})) << call.name;
        }
        if (call.name == "SetProtInt") setProtInt.push_back(call);
    }
    ASSERT_EQ(setProtInt.size(), 3u);
    EXPECT_EQ(setProtInt[0].words[0], reinterpret_cast<std::uintptr_t>(manager));
    EXPECT_EQ(setProtInt[0].words, setProtInt[1].words);
    EXPECT_EQ(setProtInt[1].words, setProtInt[2].words);
}

TEST_F(ModelRegistryTest, ModelsMissingARegistrationEntryAreSkipped) {
    load(folder, "dev_no_setprotint");
    EXPECT_TRUE(modelNames().empty());
    load(folder, "dev_no_xmldesc_1");
    EXPECT_EQ(modelNames(), (std::vector<std::string>{"TestVendor/Model0", "TestVendor/Model2"}));
    load(folder, "textstream_basic");  // text-stream plug-ins need no "SetProtInt"
    EXPECT_EQ(modelNames().size(), 4u);
}

struct FilterCase {
    const char* name;
    std::string filter;
    std::size_t matches;
};

class VendorFilterTest : public ModelRegistryTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(VendorFilterTest, MatchesWholeVendorIgnoringAsciiCase) {
    load(folder, "dev_basic");       // TestVendor
    load(folder, "dev_mixed_case");  // tESTvENDOR
    load(folder, "dev_second");      // SecondVendor
    std::vector<CDeviceDescr> out;
    manager->getDeviceStore().enumCameraModels(out, GetParam().filter.c_str());
    EXPECT_EQ(out.size(), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, VendorFilterTest,
    ::testing::Values(FilterCase{"Exact", "TestVendor", 2}, FilterCase{"Upper", "TESTVENDOR", 2},
                      FilterCase{"Prefix", "Test", 0}, FilterCase{"Longer", "TestVendorX", 0},
                      FilterCase{"Empty", "", 0}, FilterCase{"Other", "secondvendor", 1},
                      FilterCase{"Length99", std::string(99, 'x'), 0},
                      FilterCase{"Length100", std::string(100, 'x'), 0},
                      FilterCase{"Length5000", std::string(5000, 'T'), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelRegistryTest, FilterFormAppendsAndNullTakesAll) {
    load(folder, "dev_basic");
    load(folder, "dev_second");
    std::vector<CDeviceDescr> out;
    manager->getDeviceStore().enumCameraModels(out, nullptr);
    manager->getDeviceStore().enumCameraModels(out, "testvendor");
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(ModelRegistryTest, ExactQueriesAreCaseSensitiveAndFindTheFirstRegistered) {
    load(folder, "dev_basic");
    const std::string second = folder.add("dev_basic", "dev_basic_copy" + pluginFile(""));
    ASSERT_TRUE(manager->loadPlugin(second.c_str(), Telvar::LoadAll));

    EXPECT_TRUE(manager->IsDeviceSupported("TestVendor", "Model0"));
    EXPECT_FALSE(manager->IsDeviceSupported("testvendor", "Model0"));
    EXPECT_FALSE(manager->IsDeviceSupported("TestVendor", "model0"));
    const auto models = manager->getDeviceStore().enumCameraModels();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(manager->getDeviceStore().GetCameraRef("TestVendor", "Model0")->getVendor(),
              models[0].vendor);
}

TEST_F(ModelRegistryTest, EnumDevCountsAndCopies) {
    load(folder, "dev_three_models");
    EXPECT_EQ(manager->EnumDev(nullptr), 3u);
    CDeviceDescr out[3] = {};
    EXPECT_EQ(manager->EnumDev(out), 3u);
    EXPECT_STREQ(out[2].model, "Model2");
    EXPECT_EQ(out[2].xmlDesc, 102u);
}

TEST_F(ModelRegistryTest, TableLivesExactlyWhileTheModelIsInUse) {
    load(folder, "dev_basic");
    Telvar::CameraRef* model = manager->devices().GetCameraRef("TestVendor", "Model0");
    ASSERT_NE(model, nullptr);
    Telvar::DevInterfWrap* first = model->acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(model->acquire(), first);
    EXPECT_EQ(model->getUseCount(), 2);
    model->release();
    EXPECT_EQ(model->getUseCount(), 1);
    model->release();
    EXPECT_EQ(model->getUseCount(), 0);
    Telvar::DevInterfWrap* again = model->acquire();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->ok);
    model->release();
}

TEST_F(ModelRegistryTest, ModelThatCannotBeBoundTakesNoUse) {
    const std::string path = load(folder, "dev_missing_entry");
    Telvar::CameraRef* model = manager->devices().GetCameraRef("TestVendor", "Model0");
    ASSERT_NE(model, nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        char name[] = "Model0";
        char address[] = "10.0.0.1";
        EXPECT_EQ(manager->NDeviceCreate(1, "TestVendor", name, "u", "p", 80, address), nullptr);
        EXPECT_EQ(model->acquire(), nullptr);
        EXPECT_EQ(model->getUseCount(), 0);
    }
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
}

TEST_F(ModelRegistryTest, RemovalTakesOnlyTheIdlePluginsModels) {
    const std::string first = load(folder, "dev_three_models");
    load(folder, "dev_second");
    Telvar::CameraRef* model = manager->devices().GetCameraRef("TestVendor", "Model0");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->acquire(), nullptr);
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 0);
    EXPECT_EQ(modelNames().size(), 4u);
    model->release();
    EXPECT_EQ(manager->unLoadPlugin(first.c_str()), 1);
    EXPECT_EQ(modelNames(), std::vector<std::string>{"SecondVendor/Model0"});
}

}  // namespace
