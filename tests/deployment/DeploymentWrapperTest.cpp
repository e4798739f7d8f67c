// The plain-function interface: initialisation, the "Not initialized" reply,
// shutting down, and no exception leaving it.
#include <gtest/gtest.h>

#include <string>

#include "DeplCommandFixture.h"
#include "PluginFolder.h"
#include "deployment/DeploymentWrapper.h"
#include "platform/platform.h"
#include "telvar/DeploymentClient.h"

namespace {

using namespace deploytest;

struct PlainReply {
    int result = 0;
    int status = 0;
    std::string body;
    std::string contentType;
};

using ProcessFn = decltype(&ProcessDeploymentClientCommand);

PlainReply process(ProcessFn fn, const char* command, const char* request, int bodySize = 256) {
    char body[256];
    char contentType[64];
    std::memset(body, 'x', sizeof body);
    std::memset(contentType, 'x', sizeof contentType);
    body[255] = contentType[63] = '\0';
    PlainReply reply;
    reply.result = fn(command, request, nullptr, 0, body, bodySize, contentType, 63, &reply.status,
                      nullptr, 0);
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

const std::string untouched(63, 'x');

class DeploymentWrapperTest : public ::testing::Test {
protected:
    void TearDown() override { FreeDeploymentClientWrapper(); }

    testsupport::EnvironmentGuard environment{"PATH",
                                              "GSTREAMER_1_0_ROOT_X86_64",
                                              "GST_PLUGIN_PATH",
                                              "GST_PLUGIN_SYSTEM_PATH",
                                              "GIO_MODULE_DIR",
                                              "GST_SRC_BUILD_PATH"};
    testsupport::PluginFolder folder;
};

TEST_F(DeploymentWrapperTest, NotInitialized) {
    const PlainReply reply = process(&ProcessDeploymentClientCommand, "GetVersion", "{}");
    EXPECT_EQ(reply.result, -1);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "Not initialized");
    EXPECT_EQ(reply.contentType, untouched);

    const PlainReply small = process(&ProcessDeploymentClientCommand, "GetVersion", "{}", 15);
    EXPECT_EQ(small.result, -1);
    EXPECT_EQ(small.status, 500);
    EXPECT_EQ(small.body, std::string(255, 'x'));
}

TEST_F(DeploymentWrapperTest, NullStatusAnswersInvalidDataAndWritesNothing) {
    char body[32] = "keep";
    char contentType[32] = "keep";
    EXPECT_EQ(ProcessDeploymentClientCommand("GetVersion", "{}", nullptr, 0, body, 32, contentType,
                                             32, nullptr, nullptr, 0),
              1);
    ASSERT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 0);
    EXPECT_EQ(ProcessDeploymentClientCommand("GetVersion", "{}", nullptr, 0, body, 32, contentType,
                                             32, nullptr, nullptr, 0),
              1);
    EXPECT_STREQ(body, "keep");
    EXPECT_STREQ(contentType, "keep");
}

TEST_F(DeploymentWrapperTest, InitLoadsTheFolderOnOneManager) {
    folder.add("depl_discovery");
    folder.add("depl_device");
    EXPECT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 2);
    Telvar::PluginMan* const first = Telvar::deplClientInstance;
    EXPECT_EQ(first, Telvar::PluginMan::get_instance());
    folder.add("depl_discovery_other");
    EXPECT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 3);
    EXPECT_EQ(Telvar::deplClientInstance, first);

    const PlainReply reply = process(&ProcessDeploymentClientCommand, "GetVersion", "{}");
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"version\":\"1.0.0.0\"}");
    EXPECT_EQ(reply.contentType, json);
}

TEST_F(DeploymentWrapperTest, AFolderThatDoesNotExistLoadsNothingAndInitialises) {
    EXPECT_EQ(InitDeploymentClientWrapper((folder.folder() + "/missing").c_str()), 0);
    EXPECT_EQ(process(&ProcessDeploymentClientCommand, "GetVersion", "{}").status, 200);
}

TEST_F(DeploymentWrapperTest, EveryDestructionOfTheManagerShutsTheClientDown) {
    for (void (*shutDown)() : {&FreeDeploymentClientWrapper, &Telvar::PluginMan::free_instance}) {
        EXPECT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 0);
        shutDown();
        EXPECT_EQ(Telvar::deplClientInstance, nullptr);
        const PlainReply reply = process(&ProcessDeploymentClientCommand, "GetVersion", "{}");
        EXPECT_EQ(reply.result, -1);
        EXPECT_EQ(reply.body, "Not initialized");
    }
}

TEST_F(DeploymentWrapperTest, RequestsThatAreNoObject) {
    ASSERT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 0);
    const struct {
        const char* command;
        const char* request;
        int status;
        const char* body;
        int result;
    } cases[] = {
        {"Scan", "", 400, "", 0},
        {"Scan", "{\"interface\":", 400, "", 0},
        {"Scan", "[\"interface\"]", 400, "", 0},
        {"Scan", "\"interface\"", 400, "", 0},
        {"Blink", "[1]", 400, invalidData, 1},
        {"Blink", nullptr, 400, invalidData, 1},
        {nullptr, "{}", 500, "", 0},
    };
    for (const auto& c : cases) {
        const PlainReply reply = process(&ProcessDeploymentClientCommand, c.command, c.request);
        EXPECT_EQ(reply.status, c.status) << (c.request != nullptr ? c.request : "null");
        EXPECT_EQ(reply.body, c.body) << (c.request != nullptr ? c.request : "null");
        EXPECT_EQ(reply.result, c.result) << (c.request != nullptr ? c.request : "null");
    }
}

TEST_F(DeploymentWrapperTest, AThrowingRegistrationAnswersMinusOne) {
    folder.add("dev_throwing");
    EXPECT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), -1);
    // Still initialised.
    EXPECT_EQ(process(&ProcessDeploymentClientCommand, "GetVersion", "{}").status, 200);
}

TEST_F(DeploymentWrapperTest, AThrowingPluginEndsTheCommandWithAnInternalError) {
    const std::string path = folder.add("depl_discovery");
    ASSERT_EQ(InitDeploymentClientWrapper(folder.folder().c_str()), 1);
    testsupport::pluginFunction<SetIntFn>(path, "testSetThrow")(1);
    const struct {
        const char* command;
        const char* request;
    } cases[] = {
        {"Blink", "{\"DiscoveryProtocol\":\"DeplDiscovery\",\"DVR_IP\":\"10.0.0.1\",\"MAC\":\"m\"}"},
        {"Scan", "{\"interface\":\"10.0.0.1\"}"},
    };
    for (const auto& c : cases) {
        const PlainReply reply = process(&ProcessDeploymentClientCommand, c.command, c.request);
        EXPECT_EQ(reply.result, 4) << c.command;
        EXPECT_EQ(reply.status, 500) << c.command;
        EXPECT_EQ(reply.body, "") << c.command;
        EXPECT_EQ(reply.contentType, "") << c.command;
    }
}

// The shared library answers the three names through the platform's symbol
// look-up and runs on a manager of its own.
TEST_F(DeploymentWrapperTest, TheSharedLibraryExportsThePlainFunctions) {
    void* library = Telvar::platform::loadModule(TELVAR_SHARED_LIBRARY);
    ASSERT_NE(library, nullptr);
    const auto init = reinterpret_cast<decltype(&InitDeploymentClientWrapper)>(
        Telvar::platform::findSymbol(library, "InitDeploymentClientWrapper"));
    const auto processFn = reinterpret_cast<ProcessFn>(
        Telvar::platform::findSymbol(library, "ProcessDeploymentClientCommand"));
    const auto freeFn = reinterpret_cast<decltype(&FreeDeploymentClientWrapper)>(
        Telvar::platform::findSymbol(library, "FreeDeploymentClientWrapper"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(processFn, nullptr);
    ASSERT_NE(freeFn, nullptr);

    EXPECT_EQ(process(processFn, "GetVersion", "{}").result, -1);
    EXPECT_EQ(init(folder.folder().c_str()), 0);
    EXPECT_EQ(process(processFn, "GetVersion", "{}").body, "{\"version\":\"1.0.0.0\"}");
    freeFn();
    EXPECT_EQ(process(processFn, "GetVersion", "{}").body, "Not initialized");
    Telvar::platform::freeModule(library);
}

}  // namespace
