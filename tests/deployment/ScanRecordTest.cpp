// Scan records built from reports: the address text, the vendor defaults,
// matching and the JSON object.
#include <gtest/gtest.h>

#include <string>

#include "DeploymentFixture.h"
#include "deployment/DefaultCredentials.h"
#include "deployment/ScanRecord.h"

#include <boost/date_time/posix_time/conversion.hpp>

namespace {

using deploytest::report;
using deploytest::setText;
using Telvar::DeviceDesc;
using Telvar::ScanRecord;

std::string jsonOf(const ScanRecord& record) {
    rapidjson::StringBuffer buffer;
    Telvar::JsonWriter writer(buffer);
    record.writeJson(writer);
    return buffer.GetString();
}

TEST(ScanRecordAddress, SplitsHostPortAndPrefix) {
    const struct {
        const char* ip;
        std::int32_t sigPort;
        const char* host;
        std::int32_t expectedPort;
        const char* netmask;
    } cases[] = {
        {"192.168.1.20:8080/24", 0, "192.168.1.20", 8080, "255.255.255.0"},
        {"192.168.1.20:8080/24", 80, "192.168.1.20", 80, "255.255.255.0"},
        {"192.168.1.20:abc", 80, "192.168.1.20", 80, ""},
        {"192.168.1.20:abc", 0, "192.168.1.20", 0, ""},
        {"192.168.1.20", 0, "192.168.1.20", 0, ""},
        {"192.168.1.20/0", 0, "192.168.1.20", 0, "0.0.0.0"},
        {"192.168.1.20/32", 0, "192.168.1.20", 0, "255.255.255.255"},
        {"192.168.1.20/20", 0, "192.168.1.20", 0, "255.255.240.0"},
        {"192.168.1.20/1", 0, "192.168.1.20", 0, "128.0.0.0"},
        {"192.168.1.20/33", 0, "192.168.1.20", 0, ""},
        {"192.168.1.20/-1", 0, "192.168.1.20", 0, ""},
        {"192.168.1.20/", 0, "192.168.1.20", 0, ""},
        {"192.168.1.20/ 24", 0, "192.168.1.20", 0, ""},
        {"10.0.0.5:", 0, "10.0.0.5", 0, ""},
        {"10.0.0.5:70000", 0, "10.0.0.5", 70000, ""},
        {"10.0.0.5:-3", 0, "10.0.0.5", -3, ""},
        {"10.0.0.5:99999999999", 0, "10.0.0.5", 0, ""},
        {"10.0.0.5:1:2/8/9", 0, "10.0.0.5", 1, "255.0.0.0"},
        {"a//b", 0, "a", 0, ""},
        {"", 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        DeviceDesc desc = report("m", "", "D", c.ip);
        desc.SigPort = c.sigPort;
        const ScanRecord record(desc);
        EXPECT_EQ(record.IP, c.host) << c.ip;
        EXPECT_EQ(record.getIP(), c.host) << c.ip;
        EXPECT_EQ(record.SigPort, c.expectedPort) << c.ip;
        EXPECT_EQ(record.Netmask, c.netmask) << c.ip;
    }
}

TEST(ScanRecordVendor, DisplayNameAndDefaultCredentials) {
    const struct {
        const char* vendor;
        const char* model;
        const char* display;
        const char* user;
        const char* password;
    } cases[] = {
        {"Axis", "P1435", "Axis", "root", "wisp"},
        {"axis", "P1435", "axis", "admin", ""},
        {"BrevantD", "QW-1", "Brevant", "admin", ""},
        {"BrevantD", "JX9", "Brevant", "admin", ""},
        {"BrevantD", "ZR", "Brevant", "admin", ""},
        {"BrevantD", "Qw-1", "Brevant", "Admin", "9073"},
        {"BrevantD", "Q", "Brevant", "Admin", "9073"},
        {"BrevantD", "", "Brevant", "Admin", "9073"},
        {"BrevantDX", "QW", "BrevantDX", "admin", ""},
        {"Oncam", "x", "Oncam", "admin", "lumen"},
        {"OncamOnvif", "x", "Oncam", "admin", ""},
        {"Other", "QW", "Other", "admin", ""},
    };
    for (const auto& c : cases) {
        DeviceDesc desc = report("m", "", "D");
        setText(desc.VendorName, c.vendor);
        setText(desc.ModelName, c.model);
        const ScanRecord record(desc);
        EXPECT_EQ(record.DisplayVendorName, c.display) << c.vendor << " " << c.model;
        EXPECT_EQ(record.DefaultUsername, c.user) << c.vendor << " " << c.model;
        EXPECT_EQ(record.DefaultPassword, c.password) << c.vendor << " " << c.model;
    }
}

TEST(ScanRecordVendor, CredentialsComeFromTheSetting) {
    Telvar::DefaultCredentials& setting = Telvar::defaultCredentials();
    setting.setRows({{"Acme", {"X"}, "acme", "secret"}});
    DeviceDesc desc = report("m", "", "D");
    setText(desc.VendorName, "Acme");
    setText(desc.ModelName, "X1");
    const ScanRecord replaced(desc);
    setText(desc.VendorName, "Axis");
    const ScanRecord notListed(desc);
    setting.setRows(Telvar::DefaultCredentials::shippedRows());

    EXPECT_EQ(replaced.DefaultUsername, "acme");
    EXPECT_EQ(replaced.DefaultPassword, "secret");
    EXPECT_EQ(notListed.DefaultUsername, "admin");
    EXPECT_EQ(notListed.DefaultPassword, "");
}

TEST(ScanRecordJson, WritesThe36MembersInOrder) {
    DeviceDesc desc;
    std::memset(&desc, 0, sizeof desc);
    setText(desc.VendorName, "Axis");
    setText(desc.ModelName, "M1");
    desc.ModelID = -5;
    desc.SubModelID = 6;
    setText(desc.SerialNumber, "SN1");
    setText(desc.Version, "v2");
    desc.DeviceClass = 7;
    desc.DefaultBrowser = 1;
    setText(desc.DeviceName, "Door");
    setText(desc.DiscoveryProtocol, "Disc");
    desc.canSetNetwork = 2;
    desc.SigPort = 0;
    desc.StationID = 9;
    setText(desc.MACaddress, "00:1A");
    setText(desc.IP, "10.0.0.5:8080/24");
    setText(desc.Gateway, "10.0.0.1");
    desc.DHCP = 1;
    setText(desc.DNS1, "8.8.8.8");
    setText(desc.DNS2, "8.8.4.4");
    desc.videoSources = 3;
    desc.HasSetup = 1;
    desc.canSendBlink = 2;
    setText(desc.SetupPage, "/setup");
    desc.SetupIsHttps = 0;
    desc.ProxyHas2Port = 1;
    desc.CanSendFw = 0;
    desc.canSetDNS1 = 1;
    desc.canSetDNS2 = 0;
    desc.MaxNameLength = 32;
    desc.canSetMAC = 1;
    desc.isFirstLogin = 0;
    desc.canSetPassword = 255;

    EXPECT_EQ(jsonOf(ScanRecord(desc)),
              "{\"DisplayVendorName\":\"Axis\",\"VendorName\":\"Axis\",\"ModelName\":\"M1\","
              "\"DefaultUsername\":\"root\",\"DefaultPassword\":\"wisp\",\"DefaultBrowser\":\"IE\","
              "\"ModelID\":-5,\"SubModelID\":6,\"SerialNumber\":\"SN1\",\"MACaddress\":\"00:1A\","
              "\"Version\":\"v2\",\"DeviceClass\":7,\"DeviceName\":\"Door\",\"MaxNameLength\":32,"
              "\"DiscoveryProtocol\":\"Disc\",\"canSetNetwork\":2,\"SigPort\":8080,"
              "\"StationID\":9,\"DHCP\":1,\"IP\":\"10.0.0.5\",\"Netmask\":\"255.255.255.0\","
              "\"Gateway\":\"10.0.0.1\",\"DNS1\":\"8.8.8.8\",\"DNS2\":\"8.8.4.4\","
              "\"videoSources\":3,\"canSendBlink\":true,\"HasSetup\":true,"
              "\"SetupPage\":\"/setup\",\"SetupIsHttps\":false,\"ProxyHas2Port\":true,"
              "\"CanSendFw\":false,\"canSetDNS1\":true,\"canSetDNS2\":false,\"canSetMAC\":true,"
              "\"isFirstLogin\":false,\"canSetPassword\":true}");
}

TEST(ScanRecordJson, NamesTheBrowser) {
    const struct {
        std::int32_t browser;
        const char* name;
    } cases[] = {{0, "OSDefault"}, {1, "IE"}, {2, "Config"}, {3, "OSDefault"}, {-1, "OSDefault"}};
    for (const auto& c : cases) {
        DeviceDesc desc = report("m", "", "D");
        desc.DefaultBrowser = c.browser;
        EXPECT_NE(jsonOf(ScanRecord(desc)).find(std::string("\"DefaultBrowser\":\"") + c.name + "\""),
                  std::string::npos)
            << c.browser;
    }
}

TEST(ScanRecordJson, EscapesTextsAsTheWriterDoes) {
    const struct {
        std::string name;
        std::string written;
    } cases[] = {
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a\\b", "a\\\\b"},
        {"a\tb", "a\\tb"},
        {"\b\n\f\r", "\\b\\n\\f\\r"},
        {"\x01", "\\u0001"},
        {"\x1f", "\\u001F"},
        {"a/b", "a/b"},
        {"\xc3\xa9\xff", "\xc3\xa9\xff"},
        {"\x7f", "\x7f"},
    };
    for (const auto& c : cases) {
        DeviceDesc desc = report("m", "", "D");
        setText(desc.DeviceName, c.name);
        EXPECT_NE(jsonOf(ScanRecord(desc)).find("\"DeviceName\":\"" + c.written + "\""),
                  std::string::npos)
            << c.written;
    }
}

TEST(ScanRecord, ReadsTextFieldsOnlyWithinTheirBounds) {
    DeviceDesc desc = report("", "", "D");
    std::memset(desc.SerialNumber, 'S', sizeof desc.SerialNumber);  // no NUL
    std::memset(desc.DiscoveryProtocol, 'P', sizeof desc.DiscoveryProtocol);
    const ScanRecord record(desc);
    EXPECT_EQ(record.SerialNumber, std::string(100, 'S'));
    EXPECT_EQ(record.DiscoveryProtocol, std::string(30, 'P'));
    EXPECT_TRUE(record.matches(desc));
}

TEST(ScanRecord, MatchesByMacOrSerialAndMethod) {
    const struct {
        const char* name;
        DeviceDesc filed;
        DeviceDesc reported;
        bool matches;
    } cases[] = {
        {"same MAC", report("00:1a", "A", "D"), report("00:1a", "B", "D"), true},
        {"MAC differs in case", report("00:1A", "A", "D"), report("00:1a", "A", "D"), false},
        {"other method", report("00:1a", "A", "D"), report("00:1a", "A", "E"), false},
        {"serial without MAC", report("", "S1", "D"), report("", "S1", "D"), true},
        {"serial replaces a record with MAC", report("00:1a", "S1", "D"), report("", "S1", "D"), true},
        {"MAC never matches a record without", report("", "S1", "D"), report("00:1a", "S1", "D"), false},
        {"both empty", report("", "", "D"), report("", "", "D"), true},
        {"serial differs", report("", "S1", "D"), report("", "S2", "D"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanRecord(c.filed).matches(c.reported), c.matches) << c.name;
}

TEST(ScanRecord, StaleAfterMoreThanThreeWholeSeconds) {
    deploytest::FakeClock clock;
    clock.set(1000);
    const ScanRecord record(report("m", "", "D"));
    const auto at = [](std::time_t seconds) { return boost::posix_time::from_time_t(seconds); };
    EXPECT_FALSE(record.isStale(at(1003)));
    EXPECT_TRUE(record.isStale(at(1004)));
    EXPECT_FALSE(record.isStale(at(990)));
}

}  // namespace
