// Loading and unloading plug-ins: versions, kinds, flags and counts.
#include <gtest/gtest.h>

#include "PluginFolder.h"

namespace {

using testsupport::ManagerTest;
using testsupport::PluginFolder;

class LoadingTest : public ManagerTest {};

TEST_F(LoadingTest, LoadsDevicePluginAndListsItsModel) {
    PluginFolder folder{"dev_basic"};
    EXPECT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 1);
    const auto models = manager->getDeviceStore().enumCameraModels();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_STREQ(models[0].vendor, "TestVendor");
    EXPECT_STREQ(models[0].model, "Model0");
}

}  // namespace
