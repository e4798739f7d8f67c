// "ChangePassword", the brand mapping and the JSON device description.
#include <gtest/gtest.h>

#include <string>

#include "DeplCommandFixture.h"
#include "deployment/BrandMapping.h"
#include "deployment/DeviceDescriptionJson.h"

namespace {

using namespace deploytest;

TEST(DeviceDescription, WritesTheSevenMembersInOrder) {
    EXPECT_EQ(Telvar::writeDeviceDescription(
                  {1234, "Vend\"or", "Camera", "ad\\min", "p\tw", 4294967295u, "10.0.0.5"}),
              "{\"Id\":1234,\"Vendor\":\"Vend\\\"or\",\"Model\":\"Camera\",\"UserName\":"
              "\"ad\\\\min\",\"Password\":\"p\\tw\",\"Port\":4294967295,\"IP\":\"10.0.0.5\"}");
}

class BrandMappingTest : public testsupport::ManagerTest {};

TEST_F(BrandMappingTest, MapsBrandAndModel) {
    testsupport::PluginFolder folder;
    const std::string path = folder.add("depl_device");
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
    const std::string longBrand(300, 'b');
    const struct {
        std::string brand;
        const char* model;
        const char* vendor;
        const char* deviceClass;
    } cases[] = {
        {"Brevant", "Q3100", "Vontral", "Camera"},
        {"Oncam", "EVO-05L-x", "Grandeye", "Evo-Mini"},
        {"Oncam", "EVO-12", "Grandeye", "Evolution"},
        {"Oncam", "Other", "Grandeye", "Halocam"},
        {"DeplVendor", "anything", "DeplVendor", "Model0"},
        {"deplvendor", "anything", "DeplVendor", "Model0"},
        {"Nobody", "x", "Generic", "Generic"},
        {longBrand, "x", "Generic", "Generic"},
    };
    for (const auto& c : cases) {
        const Telvar::MappedBrand mapped = Telvar::mapBrand(*manager, c.brand, c.model);
        EXPECT_EQ(mapped.vendor, c.vendor) << c.brand;
        EXPECT_EQ(mapped.deviceClass, c.deviceClass) << c.brand;
    }
}

class ChangePasswordTest : public DeplCommandTest {
protected:
    void SetUp() override {
        DeplCommandTest::SetUp();
        // A handle that is not null, so that the device object calls the plug-in.
        setDeviceResult("createDevice", 0x5150);
    }
    void setDeviceResult(const char* entry, std::uintptr_t value) {
        control<SetDeviceResultFn>(device, "testSetResult")(entry, value);
    }
    int modelUses() {
        return manager->getDeviceStore().GetCameraRef("DeplVendor", "Model0")->getUseCount();
    }
    const Members valid{{"brand", "DeplVendor"}, {"model", "Cam-9"},         {"username", "admin"},
                        {"password", "pw"},      {"IP", "10.0.0.5"},          {"newPassword", "new"},
                        {"port", "8080"}};
};

TEST_F(ChangePasswordTest, AnswersWhatTheDeviceAnswers) {
    const struct {
        std::uintptr_t device;
        int status;
        const char* body;
        int result;
    } cases[] = {
        {0, 200, "", 0},
        {7, 500, communicationError, 7},
        {11, 401, "{\"error\":\"camera-not-authorized\"}", 11},
        {5, 500, "", 5},
    };
    for (const auto& c : cases) {
        setDeviceResult("ChangeDevicePwd", c.device);
        testsupport::callLogOf(device).clear();
        const Reply reply = run(*manager, "ChangePassword", request(valid));
        EXPECT_EQ(reply.status, c.status) << c.device;
        EXPECT_EQ(reply.body, c.body) << c.device;
        EXPECT_EQ(reply.contentType, std::string(c.body).empty() ? "" : json) << c.device;
        EXPECT_EQ(reply.result, c.result) << c.device;
        // Made, asked, released and deleted: the model's use is given back.
        EXPECT_EQ(testsupport::callLogOf(device).names(),
                  (std::vector<std::string>{"createDevice", "SetSecurityOpt", "ChangeDevicePwd",
                                            "Quit"}))
            << c.device;
        EXPECT_EQ(modelUses(), 0) << c.device;
    }
}

TEST_F(ChangePasswordTest, CreatesTheDeviceWithIdAndPort) {
    const struct {
        const char* port;  // null: no "port" member
        std::uintptr_t expected;
    } cases[] = {{"8080", 8080}, {nullptr, 0}, {"80abc", 80}, {"x", 0}};
    for (const auto& c : cases) {
        testsupport::callLogOf(device).clear();
        run(*manager, "ChangePassword", request(with(valid, "port", c.port)));
        const auto created = calls(device, "createDevice");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].words[0], 1234u);
        EXPECT_EQ(created[0].words[3], c.expected) << (c.port != nullptr ? c.port : "none");
    }
}

TEST_F(ChangePasswordTest, InvalidRequests) {
    const std::string text255(255, 'p');
    const std::string text256(256, 'p');
    const struct {
        const char* name;
        Members members;
        int status;
        const char* body;
        int result;
    } cases[] = {
        {"no brand", with(valid, "brand", nullptr), 400, invalidData, 1},
        {"empty model", with(valid, "model", ""), 400, invalidData, 1},
        {"no IP", with(valid, "IP", nullptr), 400, invalidData, 1},
        {"password of 255", with(valid, "password", text255.c_str()), 200, "", 0},
        {"password of 256", with(valid, "password", text256.c_str()), 400, invalidData, 1},
        {"user of 256", with(valid, "username", text256.c_str()), 400, invalidData, 1},
        {"new password of 256", with(valid, "newPassword", text256.c_str()), 400, invalidData, 1},
        {"no registered model", with(valid, "brand", "Nobody"), 501,
         "{\"error\":\"unsupported_device\"}", 1},
        {"Brevant maps to a vendor without models", with(valid, "brand", "Brevant"), 501,
         "{\"error\":\"unsupported_device\"}", 1},
    };
    for (const auto& c : cases) {
        const Reply reply = run(*manager, "ChangePassword", request(c.members));
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.body, c.body) << c.name;
        EXPECT_EQ(reply.result, c.result) << c.name;
    }
    EXPECT_EQ(modelUses(), 0);
}

}  // namespace
