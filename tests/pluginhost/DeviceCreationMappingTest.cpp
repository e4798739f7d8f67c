// Mapping a vendor and a device's model text to the registry's vendor and
// internal model name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PluginFolder.h"

namespace {

using testsupport::ManagerTest;
using testsupport::PluginFolder;

struct MappingCase {
    const char* vendor;
    const char* model;
    const char* vendorAfter;
    const char* output;
};

const MappingCase mappingCases[] = {
    // Oncam is decided by the model text alone.
    {"Oncam", "EVO-05L-X", "Oncam", "Evo-Mini"},
    {"Oncam", "XEVO-12", "Oncam", "Evolution"},
    {"Oncam", "evo-05l", "Oncam", "Halocam"},
    {"oncam", "EVO-05L", "Generic", "Generic"},
    // No model of the vendor, or exactly one.
    {"Nobody", "anything", "Generic", "Generic"},
    {"Single", "anything", "Single", "OnlyOne"},
    {"sINGLE", "", "Single", "OnlyOne"},
    // Several models: the vendor's rule, on the registry's form of the vendor.
    {"axis", "M-PTZ", "Axis", "Dome"},
    {"Axis", "P5532-E", "Axis", "Dome"},
    {"Axis", "ptz and Q7401", "Axis", "Encoders"},
    {"Axis", "M7241", "Axis", "Encoders"},
    {"Axis", "M3045", "Axis", "P-Series"},
    {"Axis", "Q-Series", "Axis", "P-Series"},
    {"Samsung", "anything", "Samsung", "Techwin"},
    {"Sony", "SNC-RZ25", "Sony", "Dome"},
    {"Sony", "SNC-EP", "Sony", "Bullet"},
    {"Sentry 360", "IS-DM1", "Sentry 360", "Dome"},
    {"Sentry 360", "IS-IP9", "Sentry 360", "Pro"},
    {"Sentry 360", "IS-IP2 IS-IP19 IS-IP12 IS-IP30", "Sentry 360", "Fisheye"},
    {"Sentry 360", "FS-100", "Sentry 360", "Fisheye"},
    {"BrevantD", "JX-100", "BrevantD", "JX"},
    {"BrevantD", "QW-1", "BrevantD", "QW"},
    {"BrevantD", "AB-JX", "BrevantD", "ZR"},
    {"OncamOnvif", "anything", "OncamOnvif", "C-Series"},
    {"OtherVendor", "M-2", "OtherVendor", "M-2"},
    {"othervendor", "m-2", "OtherVendor", "M-1"},
};

class DeviceCreationMapping : public ManagerTest {};

TEST_F(DeviceCreationMapping, VendorAndModelMapToTheRegistryNames) {
    PluginFolder folder{"map_single", "map_axis",    "map_samsung",    "map_sony",
                        "map_sentry", "map_brevant", "map_oncamonvif", "map_other"};
    ASSERT_EQ(manager->loadAllPlugin(folder.folder().c_str(), Telvar::LoadAll), 8);
    for (const MappingCase& c : mappingCases) {
        SCOPED_TRACE(std::string(c.vendor) + " / " + c.model);
        char vendor[100];
        std::snprintf(vendor, sizeof vendor, "%s", c.vendor);
        char output[100] = "garbage";
        manager->GetInternalModel(c.model, vendor, output, sizeof output);
        EXPECT_STREQ(vendor, c.vendorAfter);
        EXPECT_STREQ(output, c.output);
    }
}

}  // namespace
