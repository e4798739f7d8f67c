// The command processor: entry rules, dispatch and the replies of
// "GetVersion", "Blink", "SetAddress" and "Scan".
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstring>

#include "DeplCommandFixture.h"

namespace {

using namespace deploytest;

TEST_F(DeplCommandTest, NullBufferOrStatus) {
    char body[32] = "keep";
    char contentType[32] = "keep";
    int status = 0;
    const Telvar::PluginMan::RequestParams none;
    EXPECT_EQ(manager->DeplClientCommand("GetVersion", none, nullptr, 0, nullptr, 32, contentType,
                                         32, &status, nullptr, 0),
              1);
    EXPECT_EQ(status, 500);
    EXPECT_STREQ(contentType, "keep");
    status = 0;
    EXPECT_EQ(manager->DeplClientCommand("GetVersion", none, nullptr, 0, body, 32, nullptr, 32,
                                         &status, nullptr, 0),
              1);
    EXPECT_EQ(status, 500);
    EXPECT_STREQ(body, "keep");
    EXPECT_EQ(manager->DeplClientCommand("GetVersion", none, nullptr, 0, body, 32, contentType, 32,
                                         nullptr, nullptr, 0),
              1);
    EXPECT_STREQ(body, "keep");
    EXPECT_STREQ(contentType, "keep");
}

TEST_F(DeplCommandTest, UnknownCommandsAnswer500WithEmptyReplies) {
    for (const char* command : {"getversion", "Scan ", "", "Reboot", "GetVersion\n"}) {
        const Reply reply = run(*manager, command, "{\"interface\":\"10.0.0.1\"}");
        EXPECT_EQ(reply.result, 0) << command;
        EXPECT_EQ(reply.status, 500) << command;
        EXPECT_EQ(reply.body, "") << command;
        EXPECT_EQ(reply.contentType, "") << command;
    }
}

TEST_F(DeplCommandTest, BuffersOfNoBytesAreNotWritten) {
    char body[4] = "xyz";
    char contentType[4] = "xyz";
    char aux[4] = "xyz";
    int status = 0;
    EXPECT_EQ(manager->DeplClientCommand("Nothing", {}, nullptr, 0, body, 0, contentType, -1,
                                         &status, aux, 0),
              0);
    EXPECT_STREQ(body, "xyz");
    EXPECT_STREQ(contentType, "xyz");
    EXPECT_STREQ(aux, "xyz");
}

TEST_F(DeplCommandTest, GetVersionAndTheFitRule) {
    const std::string version = "{\"version\":\"1.0.0.0\"}";
    const struct {
        int bodySize;
        int contentTypeSize;
        const char* body;
        const char* contentType;
    } cases[] = {
        {64, 64, version.c_str(), json},
        {static_cast<int>(version.size()) + 1, 17, version.c_str(), json},
        {static_cast<int>(version.size()), 16, "", ""},
        {10, 64, "", json},
    };
    for (const auto& c : cases) {
        const Reply reply = run(*manager, "GetVersion", "{\"any\":\"thing\"}", c.bodySize,
                                c.contentTypeSize);
        EXPECT_EQ(reply.result, 0);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.body) << c.bodySize;
        EXPECT_EQ(reply.contentType, c.contentType) << c.contentTypeSize;
    }
}

TEST_F(DeplCommandTest, ErrorRepliesInASmallBodyStayEmpty) {
    const Reply reply = run(*manager, "Blink", "{}", 10);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.result, 1);
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.contentType, json);
}

TEST_F(DeplCommandTest, Blink) {
    const Members valid{
        {"DiscoveryProtocol", "DeplDiscovery"}, {"DVR_IP", "192.168.1.20"}, {"MAC", "00:11"}};
    const struct {
        const char* name;
        std::string request;
        int status;
        const char* body;
        int result;
        const char* blinkedOn;  // the interface the plug-in was given, or null
    } cases[] = {
        {"valid", request(valid), 200, "", 0, "192.168.1.20"},
        {"port cut", request(with(valid, "DVR_IP", "192.168.1.20:80")), 200, "", 0, "192.168.1.20"},
        {"prefix cut", request(with(valid, "DVR_IP", "192.168.1.20/24")), 200, "", 0,
         "192.168.1.20"},
        {"five parts", request(with(valid, "DVR_IP", "1.2.3.4.5")), 200, "", 0, "1.2.3.4"},
        {"three parts", request(with(valid, "DVR_IP", "1.2.3")), 400, invalidData, 1, nullptr},
        {"zero address", request(with(valid, "DVR_IP", "0.0.0.0")), 400, invalidData, 1, nullptr},
        {"empty address", request(with(valid, "DVR_IP", "")), 400, invalidData, 1, nullptr},
        {"a failed conversion counts though a later one succeeds",
         request({{"DiscoveryProtocol", "DeplDiscovery"}, {"DVR_IP", "1.2"}, {"MAC", "00:11"},
                  {"DVR_IP", "192.168.1.20"}}),
         400, invalidData, 1, nullptr},
        {"no MAC", request(with(valid, "MAC", nullptr)), 400, invalidData, 1, nullptr},
        {"no method", request(with(valid, "DiscoveryProtocol", nullptr)), 400, invalidData, 1,
         nullptr},
        {"unknown method", request(with(valid, "DiscoveryProtocol", "Nope")), 500,
         communicationError, 7, nullptr},
        {"empty request", "", 400, invalidData, 1, nullptr},
        {"array request", "[1,2]", 400, invalidData, 1, nullptr},
    };
    for (const auto& c : cases) {
        testsupport::callLogOf(discovery).clear();
        const Reply reply = run(*manager, "Blink", c.request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.body, c.body) << c.name;
        EXPECT_EQ(reply.contentType, std::string(c.body).empty() ? "" : json) << c.name;
        EXPECT_EQ(reply.result, c.result) << c.name;
        const auto blinks = calls(discovery, "DSendBlink");
        if (c.blinkedOn == nullptr) {
            EXPECT_TRUE(blinks.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(blinks.size(), 1u) << c.name;
        EXPECT_STREQ(text(blinks[0].words[0]), "00:11");
        EXPECT_EQ(blinks[0].words[1], address(c.blinkedOn)) << c.name;
        EXPECT_EQ(blinks[0].words[2], 1u);
    }
}

TEST_F(DeplCommandTest, BlinkLooksOnlyForMinusOneFromThePlugin) {
    const std::string valid =
        request({{"DiscoveryProtocol", "DeplDiscovery"}, {"DVR_IP", "10.0.0.1"}, {"MAC", "m"}});
    const auto setResult = control<SetIntFn>(discovery, "testSetResult");
    const struct {
        int pluginResult;
        int status;
        int result;
    } cases[] = {{5, 200, 0}, {-1, 500, 7}, {0, 200, 0}};
    for (const auto& c : cases) {
        setResult(c.pluginResult);
        const Reply reply = run(*manager, "Blink", valid);
        EXPECT_EQ(reply.status, c.status) << c.pluginResult;
        EXPECT_EQ(reply.result, c.result) << c.pluginResult;
    }
}

const Members fullSetAddress{
    {"DiscoveryProtocol", "DeplDiscovery"},
    {"DVR_IP", "10.0.0.1:80"},
    {"old_IP", "10.0.0.5"},
    {"IP", "10.0.0.6"},
    {"SubnetMask", "255.255.255.0"},
    {"Gateway", "10.0.0.254"},
    {"DNS1", "8.8.8.8"},
    {"DNS2", "8.8.4.4"},
    {"MAC", "00:11"},
    {"NEWMAC", "00:22"},
    {"Name", "Door"},
    {"ModelName", "M1"},
    {"username", "admin"},
    {"password", "pw"},
    {"DHCP", "False"},
    {"NameChanged", "True"},
    {"DNS1Changed", "True"},
    {"DNS2Changed", "true"},
    {"port", "80"},
};

TEST_F(DeplCommandTest, SetAddressFillsTheRecordAndForwards) {
    const Reply reply = run(*manager, "SetAddress", request(fullSetAddress));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(reply.contentType, "");
    EXPECT_EQ(reply.result, 0);

    const auto changes = calls(discovery, "DUpdateNetCfg");
    ASSERT_EQ(changes.size(), 1u);
    const auto& words = changes[0].words;
    EXPECT_STREQ(text(words[0]), "admin");
    EXPECT_STREQ(text(words[1]), "pw");
    EXPECT_EQ(words[2], address("10.0.0.5"));
    EXPECT_STREQ(text(words[3]), "00:11");
    EXPECT_STREQ(text(words[4]), "00:22");
    EXPECT_EQ(words[6], address("10.0.0.1"));
    EXPECT_EQ(words[7], 1u);

    Telvar::NetCfgDesc expected;
    std::memset(&expected, 0, sizeof expected);
    expected.DHCP = 0;
    expected.IP = address("10.0.0.6");
    expected.SubnetMask = address("255.255.255.0");
    expected.Gateway = address("10.0.0.254");
    std::strcpy(expected.Name, "Door");
    std::strcpy(expected.ModelName, "M1");
    expected.DNS1 = address("8.8.8.8");
    expected.DNS2 = address("8.8.4.4");
    expected.NetChanged = 1;
    expected.NameChanged = 1;
    expected.DNS1Changed = 1;
    expected.DNS2Changed = 0;
    EXPECT_EQ(std::memcmp(text(words[5]), &expected, sizeof expected), 0);
}

TEST_F(DeplCommandTest, SetAddressRequests) {
    const std::string name99(99, 'n');
    const std::string name100(100, 'n');
    struct Expected {
        std::uint8_t dhcp;
        const char* ip;
        const char* mask;
        std::uint8_t netChanged;
        const char* newMac;
    };
    const Members unchanged = with(with(with(with(fullSetAddress, "IP", "10.0.0.5"), "NEWMAC",
                                              nullptr),
                                         "SubnetMaskChanged", nullptr),
                                    "GatewayChanged", nullptr);
    const struct {
        const char* name;
        Members members;
        int status;  // 200 or 400
        Expected expected;
    } cases[] = {
        {"DHCP in lower case without IP", with(with(fullSetAddress, "DHCP", "true"), "IP", nullptr),
         400, {}},
        {"DHCP without IP or mask",
         with(with(with(fullSetAddress, "DHCP", "True"), "IP", nullptr), "SubnetMask", nullptr), 200,
         {1, "0.0.0.0", "0.0.0.0", 1, "00:22"}},
        {"no mask without DHCP", with(fullSetAddress, "SubnetMask", nullptr), 400, {}},
        {"nothing changes", unchanged, 200, {0, "10.0.0.5", "255.255.255.0", 0, "00:11"}},
        {"mask flag", with(unchanged, "SubnetMaskChanged", "True"), 200,
         {0, "10.0.0.5", "255.255.255.0", 1, "00:11"}},
        {"gateway flag", with(unchanged, "GatewayChanged", "True"), 200,
         {0, "10.0.0.5", "255.255.255.0", 1, "00:11"}},
        {"DHCP flag", with(unchanged, "DHCPChanged", "True"), 200,
         {0, "10.0.0.5", "255.255.255.0", 1, "00:11"}},
        {"flag not exactly True", with(unchanged, "DHCPChanged", "TRUE"), 200,
         {0, "10.0.0.5", "255.255.255.0", 0, "00:11"}},
        {"new MAC", with(unchanged, "NEWMAC", "00:33"), 200,
         {0, "10.0.0.5", "255.255.255.0", 1, "00:33"}},
        {"the later IP counts", with(unchanged, "IP", "10.0.0.7"), 200,
         {0, "10.0.0.7", "255.255.255.0", 1, "00:11"}},
        {"bad gateway", with(fullSetAddress, "Gateway", "10.0.0.x"), 400, {}},
        {"bad DNS2", with(fullSetAddress, "DNS2", "1.2.3"), 400, {}},
        {"bad old address", with(fullSetAddress, "old_IP", "10.0.0"), 400, {}},
        {"no old address", with(fullSetAddress, "old_IP", nullptr), 400, {}},
        {"zero interface", with(fullSetAddress, "DVR_IP", "0.0.0.0"), 400, {}},
        {"no interface", with(fullSetAddress, "DVR_IP", nullptr), 400, {}},
        {"no MAC", with(fullSetAddress, "MAC", nullptr), 400, {}},
        {"no method", with(fullSetAddress, "DiscoveryProtocol", nullptr), 400, {}},
        {"no user", with(fullSetAddress, "username", nullptr), 400, {}},
        {"name of 99", with(fullSetAddress, "Name", name99.c_str()), 200,
         {0, "10.0.0.6", "255.255.255.0", 1, "00:22"}},
        {"name of 100", with(fullSetAddress, "Name", name100.c_str()), 400, {}},
        {"model name of 100", with(fullSetAddress, "ModelName", name100.c_str()), 400, {}},
    };
    for (const auto& c : cases) {
        testsupport::callLogOf(discovery).clear();
        const Reply reply = run(*manager, "SetAddress", request(c.members));
        EXPECT_EQ(reply.status, c.status) << c.name;
        const auto changes = calls(discovery, "DUpdateNetCfg");
        if (c.status == 400) {
            EXPECT_EQ(reply.body, invalidData) << c.name;
            EXPECT_EQ(reply.contentType, json) << c.name;
            EXPECT_EQ(reply.result, 1) << c.name;
            EXPECT_TRUE(changes.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(reply.result, 0) << c.name;
        ASSERT_EQ(changes.size(), 1u) << c.name;
        Telvar::NetCfgDesc config;
        std::memcpy(&config, text(changes[0].words[5]), sizeof config);
        // Packed fields: compared as copies.
        const std::uint32_t ip = config.IP;
        const std::uint32_t mask = config.SubnetMask;
        EXPECT_EQ(config.DHCP, c.expected.dhcp) << c.name;
        EXPECT_EQ(ip, address(c.expected.ip)) << c.name;
        EXPECT_EQ(mask, address(c.expected.mask)) << c.name;
        EXPECT_EQ(config.NetChanged, c.expected.netChanged) << c.name;
        EXPECT_STREQ(text(changes[0].words[4]), c.expected.newMac) << c.name;
        EXPECT_EQ(std::memcmp(config.reserved, "\0\0\0\0", 4), 0) << c.name;
        if (std::string(c.name) == "name of 99") {
            EXPECT_EQ(config.Name, name99) << c.name;
        }
    }
}

TEST_F(DeplCommandTest, SetAddressWithAnUnknownMethod) {
    const Reply reply =
        run(*manager, "SetAddress", request(with(fullSetAddress, "DiscoveryProtocol", "Nope")));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, communicationError);
    EXPECT_EQ(reply.result, 7);
}

// "serial/method" of each device of a scan reply, in order.
std::vector<std::string> listed(const std::string& body) {
    rapidjson::Document document;
    document.Parse(body.c_str());
    EXPECT_TRUE(document.IsObject()) << body;
    std::vector<std::string> out;
    if (!document.IsObject()) return out;
    for (const auto& device : document["devices"].GetArray())
        out.push_back(std::string(device["SerialNumber"].GetString()) + "/" +
                      device["DiscoveryProtocol"].GetString());
    return out;
}

TEST_F(DeplCommandTest, ScanRequests) {
    const struct {
        const char* name;
        std::string request;
        int status;
        const char* body;
        int result;
        const char* scanned;  // the interface the run was given, or null
    } cases[] = {
        {"empty list", "{}", 400, "", 0, nullptr},
        {"unparsable", "{", 400, "", 0, nullptr},
        {"interface second", request({{"name", "x"}, {"interface", "10.0.0.1"}}), 400, invalidData,
         1, nullptr},
        {"empty interface", request({{"interface", ""}}), 400, invalidData, 1, nullptr},
        {"three parts", request({{"interface", "10.0.0"}}), 400, invalidData, 1, nullptr},
        {"five parts", request({{"interface", "1.2.3.4.5"}}), 400, invalidData, 1, nullptr},
        {"number", "{\"interface\":10}", 400, invalidData, 1, nullptr},
        {"port cut", request({{"interface", "10.0.0.5:1234"}, {"x", "y"}}), 200,
         "{\"devices\":[]}", 0, "10.0.0.5"},
        {"prefix cut", request({{"interface", "10.0.0.6/24"}}), 200, "{\"devices\":[]}", 0,
         "10.0.0.6"},
    };
    for (const auto& c : cases) {
        testsupport::callLogOf(discovery).clear();
        const Reply reply = run(*manager, "Scan", c.request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.body, c.body) << c.name;
        EXPECT_EQ(reply.contentType, c.result == 1 ? json : "") << c.name;
        EXPECT_EQ(reply.result, c.result) << c.name;
        const auto runs = calls(discovery, "DFind");
        if (c.scanned == nullptr) {
            EXPECT_TRUE(runs.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0].words[0], address(c.scanned)) << c.name;
        EXPECT_EQ(runs[0].words[1], 1u) << c.name;
    }
}

TEST_F(DeplCommandTest, EachScanShowsWhatEarlierRunsLeft) {
    setReports(discovery, {report("00:01", "A", "DeplDiscovery")});
    setReports(otherDiscovery, {report("00:01", "A", "OtherDiscovery")});
    clock.set(100);
    EXPECT_EQ(scan("10.0.0.1").body, "{\"devices\":[]}");

    // A device that two methods report is listed once for each.
    clock.set(103);
    const Reply second = scan("10.0.0.1");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.contentType, "");
    EXPECT_EQ(listed(second.body), (std::vector<std::string>{"A/OtherDiscovery", "A/DeplDiscovery"}));

    // Other interfaces have caches of their own.
    EXPECT_EQ(scan("10.0.1.1").body, "{\"devices\":[]}");

    setReports(discovery, {});
    setReports(otherDiscovery, {});
    clock.set(106);
    EXPECT_EQ(listed(scan("10.0.0.1").body).size(), 2u);  // filed at 103
    clock.set(107);
    EXPECT_EQ(scan("10.0.0.1").body, "{\"devices\":[]}");
}

TEST_F(DeplCommandTest, AScanReplyThatDoesNotFitLeavesTheBodyEmpty) {
    setReports(discovery, {report("00:01", "A", "DeplDiscovery")});
    scan("10.0.0.1");
    const std::string text = scan("10.0.0.1").body;
    ASSERT_EQ(listed(text).size(), 1u);
    const int length = static_cast<int>(text.size());

    const Reply exact = scan("10.0.0.1", length + 1);
    EXPECT_EQ(exact.status, 200);
    EXPECT_EQ(exact.result, 0);
    EXPECT_EQ(exact.body, "");
    EXPECT_EQ(scan("10.0.0.1", length + 2).body, text);
}

TEST_F(DeplCommandTest, SetAddressForgetsTheOldAddressBeforeTheChange) {
    setReports(discovery, {report("00:01", "A", "DeplDiscovery", "10.0.0.5:80"),
                           report("00:02", "B", "DeplDiscovery", "10.0.0.8")});
    setReports(otherDiscovery, {report("00:01", "A", "OtherDiscovery", "10.0.0.5")});
    scan("10.0.0.1");
    scan("10.0.1.1");
    setReports(discovery, {});
    setReports(otherDiscovery, {});

    // Forgotten whatever the outcome: here the method is unknown.
    const Reply reply = run(*manager, "SetAddress",
                            request(with(fullSetAddress, "DiscoveryProtocol", "Nope")));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(listed(scan("10.0.0.1").body), (std::vector<std::string>{"B/DeplDiscovery"}));
    EXPECT_EQ(listed(scan("10.0.1.1").body).size(), 3u);
}

TEST_F(DeplCommandTest, AnInvalidSetAddressForgetsNothing) {
    setReports(discovery, {report("00:01", "A", "DeplDiscovery", "10.0.0.5")});
    scan("10.0.0.1");
    setReports(discovery, {});
    const std::string longName(100, 'n');
    run(*manager, "SetAddress", request(with(fullSetAddress, "Name", longName.c_str())));
    EXPECT_EQ(listed(scan("10.0.0.1").body).size(), 1u);
}

}  // namespace
