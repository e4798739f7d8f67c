// Fixed-layout records and result codes exchanged with plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "telvar/Export.h"

namespace Telvar {

#pragma pack(push, 1)

// One device found by a discovery plug-in; arrays of it are contiguous.
struct DeviceDesc {
    char VendorName[100];
    char ModelName[100];
    std::int32_t ModelID;
    std::int32_t SubModelID;
    char SerialNumber[100];
    char Version[100];
    std::int32_t DeviceClass;
    std::int32_t DefaultBrowser;
    char DeviceName[1200];
    char DiscoveryProtocol[30];
    std::int32_t canSetNetwork;
    std::int32_t SigPort;
    std::int32_t StationID;
    std::uint8_t reserved1[8];
    char MACaddress[100];
    char IP[100];
    char Gateway[100];
    std::int32_t DHCP;
    std::uint8_t reserved2[10612];
    char DNS1[100];
    char DNS2[108];
    std::int32_t videoSources;
    std::uint8_t HasSetup;
    std::uint8_t canSendBlink;
    char SetupPage[100];
    std::uint8_t SetupIsHttps;
    std::uint8_t ProxyHas2Port;
    std::uint8_t CanSendFw;
    std::uint8_t canSetDNS1;
    std::uint8_t canSetDNS2;
    std::int32_t MaxNameLength;
    std::uint8_t canSetMAC;
    std::uint8_t isFirstLogin;
    std::uint8_t canSetPassword;
};

// New network configuration handed by value to "DUpdateNetCfg". Addresses are
// in network byte order.
struct NetCfgDesc {
    std::uint8_t DHCP;
    std::uint32_t IP;
    std::uint32_t SubnetMask;
    std::uint32_t Gateway;
    std::uint8_t reserved[4];
    char Name[100];
    char ModelName[100];
    std::uint32_t DNS1;
    std::uint32_t DNS2;
    std::uint8_t NetChanged;
    std::uint8_t NameChanged;
    std::uint8_t DNS1Changed;
    std::uint8_t DNS2Changed;
};

#pragma pack(pop)

static_assert(sizeof(DeviceDesc) == 12908, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, ModelName) == 100, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, ModelID) == 200, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, SubModelID) == 204, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, SerialNumber) == 208, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, Version) == 308, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DeviceClass) == 408, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DefaultBrowser) == 412, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DeviceName) == 416, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DiscoveryProtocol) == 1616, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, canSetNetwork) == 1646, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, SigPort) == 1650, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, StationID) == 1654, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, reserved1) == 1658, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, MACaddress) == 1666, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, IP) == 1766, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, Gateway) == 1866, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DHCP) == 1966, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, reserved2) == 1970, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DNS1) == 12582, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, DNS2) == 12682, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, videoSources) == 12790, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, HasSetup) == 12794, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, canSendBlink) == 12795, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, SetupPage) == 12796, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, SetupIsHttps) == 12896, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, ProxyHas2Port) == 12897, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, CanSendFw) == 12898, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, canSetDNS1) == 12899, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, canSetDNS2) == 12900, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, MaxNameLength) == 12901, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, canSetMAC) == 12905, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, isFirstLogin) == 12906, "DeviceDesc layout");
static_assert(offsetof(DeviceDesc, canSetPassword) == 12907, "DeviceDesc layout");

static_assert(sizeof(NetCfgDesc) == 229, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, IP) == 1, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, SubnetMask) == 5, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, Gateway) == 9, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, reserved) == 13, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, Name) == 17, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, ModelName) == 117, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, DNS1) == 217, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, DNS2) == 221, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, NetChanged) == 225, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, NameChanged) == 226, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, DNS1Changed) == 227, "NetCfgDesc layout");
static_assert(offsetof(NetCfgDesc, DNS2Changed) == 228, "NetCfgDesc layout");

// Receives discovery results: records, their count, the caller's context and
// the interface address (network byte order) they were found on.
using DiscoveryResultClbk = int(TELVAR_CALLBACK*)(DeviceDesc* devices, std::uint32_t count,
                                                  void* context, std::uint32_t interfaceAddr);

// Receives a device's firmware-upload outcome for one chunk: the context (not
// used), the status (0 success) and the user data given with the callback.
using FwUploadClbk = int(TELVAR_CALLBACK*)(void* context, int status, void* userData);

// Result code of device and plug-in operations.
namespace DevResult {
enum : int {
    Success = 0,
    InvalidData = 1,
    NotImplemented = 2,
    NotConnected = 3,
    InternalError = 4,
    CameraError = 5,
    InvalidMessage = 6,
    CommunicationError = 7,
    TooManyClients = 8,
    ConnectionRefused = 9,
    ServerCommError = 10,
    WrongCredentials = 11,
    ServerAuthError = 12,
    ConnectingOtherChannel = 13,
    ProtocolError = 14,
    PtzWaitingSecondMove = 15,
    ImportInProgress = 16,
    TooManyUpdates = 17,
    UnsupportedDevice = 18,
    FileCorrupted = 19,
    NoAudioData = 20,
    NotAvailable = 21,
    CertificatesError = 22,
};
}  // namespace DevResult

// The texts of the result codes, indexed by code. Deliberately defined here
// (internal linkage): every including file has its own copy, none is exported.
static const char* const DevResultTexts[23] = {
    "Succesfull",
    "Invalid Data",
    "Not Implemented",
    "Not Connected",
    "Internal Error",
    "Camera Error",
    "Invalid Message",
    "Communication Error",
    "Too Many Clients",
    "Connection Refused",
    "Communication Error with  QXS",
    "Wrong Username or Password",
    "Wrong Username or Password for QXS auth",
    "Connecting other Channel",
    "Protocol error",
    "PTZ waiting for a second move",
    "Another import is in progress",
    "Too many updates running",
    "Unsupported device",
    "File corrupted",
    "No Audio Data",
    "Not available",
    "Certificates Error",
};

}  // namespace Telvar
