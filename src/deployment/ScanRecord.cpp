// Building a scan record from a discovery report, matching reports against
// it, its age and its JSON object.
#include "deployment/ScanRecord.h"

#include <cstring>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/lexical_cast.hpp>

#include "deployment/DefaultCredentials.h"
#include "platform/platform.h"

namespace Telvar {

namespace {

// A text field of a plug-in's record, up to its NUL but never past the field.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Without a copy: filing compares every record with each report.
template <std::size_t N>
bool fieldEquals(const char (&field)[N], const std::string& text) {
    const std::size_t length = strnlen(field, N);
    return length == text.size() && std::memcmp(field, text.data(), length) == 0;
}

bool toInt32(const std::string& text, std::int32_t& value) {
    try {
        value = boost::lexical_cast<std::int32_t>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

std::vector<std::string> splitAt(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    boost::split(pieces, text, boost::is_any_of(separators), boost::token_compress_off);
    return pieces;
}

const char* browserName(std::int32_t browser) {
    switch (browser) {
        case 1:
            return "IE";
        case 2:
            return "Config";
        default:
            return "OSDefault";
    }
}

void writeText(JsonWriter& writer, const char* key, const std::string& value) {
    writer.Key(key);
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void writeNumber(JsonWriter& writer, const char* key, std::int32_t value) {
    writer.Key(key);
    writer.Int(value);
}

void writeFlag(JsonWriter& writer, const char* key, std::uint8_t value) {
    writer.Key(key);
    writer.Bool(value != 0);
}

}  // namespace

ScanTime scanClockNow() { return boost::posix_time::from_time_t(platform::utcTimeNow()); }

AddressParts splitAddressText(const std::string& text) {
    AddressParts parts;
    const std::vector<std::string> slashPieces = splitAt(text, "/");
    if (slashPieces.size() > 1) {
        parts.hasPrefix = true;
        parts.prefix = slashPieces[1];
    }
    const std::vector<std::string> colonPieces = splitAt(slashPieces[0], ":");
    parts.host = colonPieces[0];
    if (colonPieces.size() > 1) {
        parts.hasPort = true;
        parts.port = colonPieces[1];
    }
    return parts;
}

std::string netmaskText(const std::string& prefix) {
    std::int32_t length = 0;
    if (!toInt32(prefix, length) || length < 0 || length > 32) return "";
    const std::uint32_t mask = length == 0 ? 0 : 0xFFFFFFFFu << (32 - length);
    // The first byte in memory holds the most significant bits.
    const unsigned char bytes[4] = {static_cast<unsigned char>(mask >> 24),
                                    static_cast<unsigned char>(mask >> 16),
                                    static_cast<unsigned char>(mask >> 8),
                                    static_cast<unsigned char>(mask)};
    std::uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes, sizeof networkOrder);
    return platform::formatIPv4(networkOrder);
}

ScanRecord::ScanRecord(const DeviceDesc& desc) : lastSeen(scanClockNow()) {
    VendorName = fieldText(desc.VendorName);
    if (VendorName == "BrevantD")
        DisplayVendorName = "Brevant";
    else if (VendorName == "OncamOnvif")
        DisplayVendorName = "Oncam";
    else
        DisplayVendorName = VendorName;
    ModelName = fieldText(desc.ModelName);
    const Credentials credentials = defaultCredentials().lookup(VendorName, ModelName);
    DefaultUsername = credentials.user;
    DefaultPassword = credentials.password;
    ModelID = desc.ModelID;
    SubModelID = desc.SubModelID;
    SerialNumber = fieldText(desc.SerialNumber);
    MACaddress = fieldText(desc.MACaddress);
    Version = fieldText(desc.Version);
    DeviceClass = desc.DeviceClass;
    DefaultBrowser = desc.DefaultBrowser;
    DeviceName = fieldText(desc.DeviceName);
    MaxNameLength = desc.MaxNameLength;
    DiscoveryProtocol = fieldText(desc.DiscoveryProtocol);
    canSetNetwork = desc.canSetNetwork;
    SigPort = desc.SigPort;
    StationID = desc.StationID;
    DHCP = desc.DHCP;

    // A port or prefix that does not convert leaves SigPort as reported and
    // Netmask empty: the device is still listed.
    const AddressParts address = splitAddressText(fieldText(desc.IP));
    IP = address.host;
    if (address.hasPort && SigPort == 0) {
        std::int32_t port = 0;
        if (toInt32(address.port, port)) SigPort = port;
    }
    if (address.hasPrefix) Netmask = netmaskText(address.prefix);

    Gateway = fieldText(desc.Gateway);
    DNS1 = fieldText(desc.DNS1);
    DNS2 = fieldText(desc.DNS2);
    videoSources = desc.videoSources;
    canSendBlink = desc.canSendBlink;
    HasSetup = desc.HasSetup;
    SetupPage = fieldText(desc.SetupPage);
    SetupIsHttps = desc.SetupIsHttps;
    ProxyHas2Port = desc.ProxyHas2Port;
    CanSendFw = desc.CanSendFw;
    canSetDNS1 = desc.canSetDNS1;
    canSetDNS2 = desc.canSetDNS2;
    canSetMAC = desc.canSetMAC;
    isFirstLogin = desc.isFirstLogin;
    canSetPassword = desc.canSetPassword;
}

bool ScanRecord::matches(const DeviceDesc& desc) const {
    const bool sameDevice = desc.MACaddress[0] != '\0' ? fieldEquals(desc.MACaddress, MACaddress)
                                                       : fieldEquals(desc.SerialNumber, SerialNumber);
    return sameDevice && fieldEquals(desc.DiscoveryProtocol, DiscoveryProtocol);
}

bool ScanRecord::isStale(const ScanTime& now) const {
    return (now - lastSeen).total_seconds() > 3;
}

void ScanRecord::writeJson(JsonWriter& writer) const {
    writer.StartObject();
    writeText(writer, "DisplayVendorName", DisplayVendorName);
    writeText(writer, "VendorName", VendorName);
    writeText(writer, "ModelName", ModelName);
    writeText(writer, "DefaultUsername", DefaultUsername);
    writeText(writer, "DefaultPassword", DefaultPassword);
    writer.Key("DefaultBrowser");
    writer.String(browserName(DefaultBrowser));
    writeNumber(writer, "ModelID", ModelID);
    writeNumber(writer, "SubModelID", SubModelID);
    writeText(writer, "SerialNumber", SerialNumber);
    writeText(writer, "MACaddress", MACaddress);
    writeText(writer, "Version", Version);
    writeNumber(writer, "DeviceClass", DeviceClass);
    writeText(writer, "DeviceName", DeviceName);
    writeNumber(writer, "MaxNameLength", MaxNameLength);
    writeText(writer, "DiscoveryProtocol", DiscoveryProtocol);
    writeNumber(writer, "canSetNetwork", canSetNetwork);
    writeNumber(writer, "SigPort", SigPort);
    writeNumber(writer, "StationID", StationID);
    writeNumber(writer, "DHCP", DHCP);
    writeText(writer, "IP", IP);
    writeText(writer, "Netmask", Netmask);
    writeText(writer, "Gateway", Gateway);
    writeText(writer, "DNS1", DNS1);
    writeText(writer, "DNS2", DNS2);
    writeNumber(writer, "videoSources", videoSources);
    writeFlag(writer, "canSendBlink", canSendBlink);
    writeFlag(writer, "HasSetup", HasSetup);
    writeText(writer, "SetupPage", SetupPage);
    writeFlag(writer, "SetupIsHttps", SetupIsHttps);
    writeFlag(writer, "ProxyHas2Port", ProxyHas2Port);
    writeFlag(writer, "CanSendFw", CanSendFw);
    writeFlag(writer, "canSetDNS1", canSetDNS1);
    writeFlag(writer, "canSetDNS2", canSetDNS2);
    writeFlag(writer, "canSetMAC", canSetMAC);
    writeFlag(writer, "isFirstLogin", isFirstLogin);
    writeFlag(writer, "canSetPassword", canSetPassword);
    writer.EndObject();
}

}  // namespace Telvar
