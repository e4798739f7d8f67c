// "UpgradeStart": session numbers, device classes and the legacy port, the
// parameter checks, the running-session test and the first chunk's report.
#include <climits>
#include <string>

#include "UpgradeFixture.h"

namespace upgradetest {
namespace {

using UpgradeStartTest = UpgradeTest;

TEST_F(UpgradeStartTest, NumbersSessionsFromOneAndSendsTheFirstChunk) {
    testing::internal::CaptureStdout();
    const Reply first = start(startParams("10.0.0.5"), "first-bytes");
    const Reply second = start(startParams("10.0.0.6"));
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(first.body, guidBody(1));
    EXPECT_EQ(first.contentType, json);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(second.body, guidBody(2));

    const std::vector<DeviceRecord> devices = vontral.devices();
    ASSERT_EQ(devices.size(), 2U);
    EXPECT_EQ(devices[0].id, 10001U);
    EXPECT_EQ(devices[1].id, 10002U);
    EXPECT_STREQ(devices[0].user, "admin");
    EXPECT_STREQ(devices[0].password, "pw");
    EXPECT_STREQ(devices[0].address, "10.0.0.5");

    const std::vector<ChunkRecord> chunks = vontral.chunks();
    ASSERT_EQ(chunks.size(), 2U);
    EXPECT_EQ(chunks[0].deviceId, 10001U);
    EXPECT_STREQ(chunks[0].data, "first-bytes");
    EXPECT_EQ(chunks[0].size, 11U);
    EXPECT_EQ(chunks[0].fileSize, 300U);
    EXPECT_EQ(chunks[0].finalFlag, 0U);
    EXPECT_EQ(chunks[0].chunkNumber, 0U);

    EXPECT_EQ(output,
              "Firmware Upload of 10.0.0.5: Error = 0\n"
              "Firmware Upload of 10.0.0.6: Error = 0\n");
    EXPECT_EQ(vontral.quits(), 0);  // both sessions stay open
}

TEST_F(UpgradeStartTest, ChoosesTheModelAndPortByBrandAndModelText) {
    struct Case {
        const char* brand;
        const char* model;
        const char* port;  // null: none in the request
        bool otherVendor;  // made by the "Acme" plug-in
        int modelIndex;    // 0 "Camera", 1 "Encoder" of "Vontral"
        unsigned expectedPort;
    };
    const Case cases[] = {
        {"Brevant", "Q3105", "80", false, 1, 80},
        {"Brevant", "Q3599-E", "80", false, 1, 80},
        {"Brevant", "AQ3105", "80", false, 0, 80},  // "Q31" further in
        {"Brevant", "BV-1100", "80", false, 0, 65535},  // legacy camera
        {"Brevant", "bv-1100", "80", false, 0, 80},  // the list is case-sensitive
        {"Brevant", "BV-1100 ", "80", false, 0, 80},  // and whole text
        {"Brevant", "Q3504", "80", false, 1, 80},  // legacy, but an encoder
        {"Brevant", "M-100", nullptr, false, 0, 0},
        {"Acme", "anything", "8080", true, 0, 8080},  // through the brand mapping
        {"Acme", "BV-1100", "8080", true, 0, 8080},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.brand) + " " + c.model);
        Params params = with(with(startParams(), "brand", c.brand), "model", c.model);
        params = with(params, "port", c.port);
        params = with(params, "IP", ("10.1.0." + std::to_string(++made)).c_str());
        const Reply reply = start(params);
        ASSERT_EQ(reply.status, 200) << reply.body;

        const std::vector<DeviceRecord> devices = (c.otherVendor ? other : vontral).devices();
        ASSERT_FALSE(devices.empty());
        EXPECT_EQ(devices.back().model, c.modelIndex);
        EXPECT_EQ(devices.back().port, c.expectedPort);
    }
}

TEST_F(UpgradeStartTest, RefusesMissingParametersBeforeTakingANumber) {
    const struct {
        const char* name;
        const char* value;
        int status;
    } cases[] = {
        {"brand", nullptr, 400}, {"brand", "", 400}, {"model", nullptr, 400},
        {"username", "", 400},   {"IP", nullptr, 400}, {"password", "", 200},
    };
    int nextGuid = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.value == nullptr ? " absent" : " empty"));
        const Reply reply = start(with(startParams(("10.2.0." + std::to_string(nextGuid)).c_str()),
                                       c.name, c.value));
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 400) {
            EXPECT_EQ(reply.body, errorBody("invalid_data"));
            EXPECT_EQ(reply.contentType, json);
            EXPECT_EQ(reply.result, 1);
        } else {
            EXPECT_EQ(reply.body, guidBody(nextGuid++));
        }
    }
    EXPECT_EQ(vontral.devices().size(), 1U);
}

TEST_F(UpgradeStartTest, CredentialsLongerThan256AndUnknownDevicesUseUpTheirNumber) {
    const std::string longest(256, 'u');
    const std::string tooLong(257, 'u');
    const struct {
        const char* name;
        std::string value;
        int status;
        const char* error;  // null: success
    } cases[] = {
        {"username", tooLong, 501, "invalid_data"},
        {"password", tooLong, 501, "invalid_data"},
        {"username", longest, 200, nullptr},
        {"password", longest, 200, nullptr},
        {"brand", "Nobody", 501, "unsupported_device"},
    };
    int guid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" of ") + std::to_string(c.value.size()));
        ++guid;
        Params params = with(startParams(("10.3.0." + std::to_string(guid)).c_str()), c.name,
                             c.value.c_str());
        const Reply reply = start(params);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.error != nullptr ? errorBody(c.error) : guidBody(guid));
        EXPECT_EQ(reply.contentType, json);
        EXPECT_EQ(reply.result, c.error != nullptr ? 1 : 0);
    }
    EXPECT_EQ(start(startParams("10.3.0.99")).body, guidBody(guid + 1));
    EXPECT_EQ(vontral.devices().size(), 3U);  // no device for a refused start
}

TEST_F(UpgradeStartTest, RefusesASecondUpgradeOfTheSameDevice) {
    // The device reports its class as its model: only a request naming the
    // class matches.
    const Params running = with(startParams(), "model", "Camera");
    ASSERT_EQ(start(running).body, guidBody(1));

    const Reply same = start(running);
    EXPECT_EQ(same.status, 500);
    EXPECT_EQ(same.body, errorBody("too_many_upgrade_in_progress"));
    EXPECT_EQ(same.contentType, json);
    EXPECT_EQ(same.result, 17);

    const struct {
        const char* name;
        const char* value;
    } differing[] = {
        {"IP", "10.0.0.6"}, {"model", "M-100"}, {"password", "other"}, {"username", "root"},
        {"brand", "Acme"},
    };
    int guid = 1;
    for (const auto& d : differing) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(start(with(running, d.name, d.value)).body, guidBody(++guid));
    }
}

TEST_F(UpgradeStartTest, AFailedFirstChunkEndsTheSession) {
    const struct {
        int status;
        int httpStatus;
        const char* error;
    } cases[] = {
        {201, 401, "camera-not-authorized"}, {202, 500, "invalid_file"},
        {200, 500, "invalid_file"},          {28, 500, "communication_error"},
        {42, 500, "communication_error"},    {5, 500, "communication_error"},
    };
    int guid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        vontral.plan(c.status);
        testing::internal::CaptureStdout();
        const Reply reply = start(startParams(("10.4.0." + std::to_string(++guid)).c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Firmware Upload of 10.4.0." + std::to_string(guid) +
                      ": Error = " + std::to_string(c.status) + "\n");
        EXPECT_EQ(reply.status, c.httpStatus);
        EXPECT_EQ(reply.body, errorBody(c.error));
        EXPECT_EQ(reply.contentType, json);
        EXPECT_EQ(reply.result, 7);
        EXPECT_EQ(vontral.quits(), guid);
        EXPECT_EQ(chunk(chunkParams(guid, 2)).body, errorBody("wrong_upgradeGuid"));
    }
}

TEST_F(UpgradeStartTest, AWholeFileInTheFirstChunkKeepsTheSessionOpen) {
    const Reply reply = start(with(startParams(), "chunkSize", "300"));
    ASSERT_EQ(reply.status, 200);
    const std::vector<ChunkRecord> chunks = vontral.chunks();
    ASSERT_EQ(chunks.size(), 1U);
    EXPECT_EQ(chunks[0].finalFlag, 1U);
    EXPECT_EQ(chunks[0].chunkNumber, 0U);
    EXPECT_EQ(vontral.quits(), 0);
    EXPECT_EQ(chunk(chunkParams(1, 2, "true")).status, 200);  // it waits for chunk 2
}

TEST_F(UpgradeStartTest, AReportFromInsideTheChunkCallIsTaken) {
    vontral.plan(0, ReportInline);
    EXPECT_EQ(start(startParams()).status, 200);
}

// A host's payload that is no block of bytes never reaches a device.
TEST_F(UpgradeStartTest, BothCommandsRefuseAPayloadWithoutBytesBehindItsSize) {
    const int guid = startSession();
    const std::uint8_t byte = 'x';
    const struct {
        const char* what;
        const std::uint8_t* payload;
        int size;
    } cases[] = {
        {"negative size", &byte, -1},
        {"most negative size", &byte, INT_MIN},
        {"null with a size", nullptr, 1},
        {"null with a negative size", nullptr, -5},
    };
    for (const auto& c : cases) {
        for (const char* command : {"UpgradeStart", "UpgradeChunk"}) {
            SCOPED_TRACE(std::string(command) + ", " + c.what);
            const bool starting = std::string(command) == "UpgradeStart";
            const Params params = starting ? startParams("10.0.0.6") : chunkParams(guid, 2);
            const Reply reply = run(command, params, c.payload, c.size);
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(reply.body, errorBody("invalid_data"));
            EXPECT_EQ(reply.contentType, json);
            EXPECT_EQ(reply.result, 1);
        }
    }
    EXPECT_EQ(vontral.devices().size(), 1U);
    EXPECT_EQ(vontral.chunks().size(), 1U);
    // An empty chunk is a chunk; no number was used and the session is untouched.
    EXPECT_EQ(run("UpgradeStart", startParams("10.0.0.6"), nullptr, 0).body, guidBody(guid + 1));
    EXPECT_EQ(run("UpgradeChunk", chunkParams(guid, 2), nullptr, 0).status, 200);
}

}  // namespace
}  // namespace upgradetest
