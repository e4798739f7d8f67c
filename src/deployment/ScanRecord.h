// One device of the scan cache, as the scan reply shows it.
#pragma once

#include <cstdint>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "telvar/PluginRecords.h"

namespace Telvar {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using ScanTime = boost::posix_time::ptime;

// The scan records' clock: calendar time in UTC, whole seconds. Not local
// time, which jumps an hour at daylight-saving changes and would keep stale
// records an hour too long or drop fresh ones.
ScanTime scanClockNow();

// The parts of a reported address text "host[:port][/prefix]".
struct AddressParts {
    std::string host;
    bool hasPort = false;
    std::string port;
    bool hasPrefix = false;
    std::string prefix;
};
AddressParts splitAddressText(const std::string& text);
// The dotted mask of a prefix length text; empty when the text does not
// convert or lies outside 0 to 32.
std::string netmaskText(const std::string& prefix);

class ScanRecord {
public:
    explicit ScanRecord(const DeviceDesc& desc);

    // Same device (MAC address, or serial number when the report has none)
    // reported by the same discovery method.
    bool matches(const DeviceDesc& desc) const;
    bool isStale(const ScanTime& now) const;
    std::string getIP() const { return IP; }
    void writeJson(JsonWriter& writer) const;

    std::string DisplayVendorName;
    std::string VendorName;
    std::string ModelName;
    std::string DefaultUsername;
    std::string DefaultPassword;
    std::int32_t ModelID;
    std::int32_t SubModelID;
    std::string SerialNumber;
    std::string MACaddress;
    std::string Version;
    std::int32_t DeviceClass;
    std::int32_t DefaultBrowser;
    std::string DeviceName;
    std::int32_t MaxNameLength;
    std::string DiscoveryProtocol;
    std::int32_t canSetNetwork;
    std::int32_t SigPort;
    std::int32_t StationID;
    std::int32_t DHCP;
    std::string IP;
    std::string Netmask;
    std::string Gateway;
    std::string DNS1;
    std::string DNS2;
    std::int32_t videoSources;
    std::uint8_t canSendBlink;
    std::uint8_t HasSetup;
    std::string SetupPage;
    std::uint8_t SetupIsHttps;
    std::uint8_t ProxyHas2Port;
    std::uint8_t CanSendFw;
    std::uint8_t canSetDNS1;
    std::uint8_t canSetDNS2;
    std::uint8_t canSetMAC;
    std::uint8_t isFirstLogin;
    std::uint8_t canSetPassword;
    ScanTime lastSeen;
};

}  // namespace Telvar
