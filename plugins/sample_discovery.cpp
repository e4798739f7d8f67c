// Sample discovery plug-in: "SimDiscovery", a simulated fleet of four devices
// that it reports on every interface it is asked to search, without any
// network traffic.
//
// What a plug-in author learns from it:
// - Registration: "getEngineVersion" answers 22, "registerPlugin" gives the
//   kind (30, discovery), and "GetDiscName" writes the method's name, which
//   every reported device carries in DiscoveryProtocol and by which the
//   library later picks this plug-in for a blink or a network change.
// - "DFind" reports found devices as DeviceDesc records through the callback
//   it is given, with the caller's context unchanged and, last, the interface
//   address (one of those it was given) the devices were found on. The
//   receiver copies what it keeps, so the records may live on the stack.
// - A device is known by its MAC address, or by its serial number when it
//   has none; "IP" may carry a port and a prefix length, as in
//   "192.168.1.20:8080/24" (a non-zero SigPort takes precedence over the port).
// - "DSendBlink" and "DUpdateNetCfg" answer -1 for a device they cannot
//   reach; the library then replies "communication_error". Addresses arrive
//   as 32-bit values in network byte order.
// - Entries may run on several host threads at once: the fleet is locked.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "telvar/DiscMethStore.h"
#include "telvar/PluginRecords.h"

using Telvar::DeviceDesc;
using Telvar::NetCfgDesc;

namespace {

const char* const methodName = "SimDiscovery";

struct SimDevice {
    std::string vendor;
    std::string model;
    std::string serial;
    std::string mac;  // empty: known by its serial number alone
    std::string address;
    std::string port;  // the port written into the address text, if any
    int prefixLength;
    std::int32_t sigPort;
    std::string name;
    std::string gateway;
    std::string dns1;
    std::int32_t dhcp;
};

std::mutex fleetLock;
std::vector<SimDevice> fleet = {
    {"BrevantD", "QW-2130", "QW2130-0001", "00:1A:2B:3C:4D:01", "192.168.1.20", "8080", 24, 0,
     "Lobby", "192.168.1.1", "192.168.1.1", 0},
    {"BrevantD", "ZR-4100", "ZR4100-0002", "00:1A:2B:3C:4D:02", "192.168.1.21", "", 24, 80,
     "Car park", "192.168.1.1", "192.168.1.1", 0},
    {"BrevantD", "Q3504", "Q3504-0003", "", "192.168.1.22", "554", 24, 0, "Loading bay",
     "192.168.1.1", "", 1},
    {"OncamOnvif", "C-08", "C08-0004", "", "192.168.1.23", "", 16, 80, "Hall ceiling",
     "192.168.1.1", "", 0},
};

template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

DeviceDesc describe(const SimDevice& device) {
    DeviceDesc desc;
    std::memset(&desc, 0, sizeof desc);
    const bool hasMac = !device.mac.empty();
    put(desc.VendorName, device.vendor);
    put(desc.ModelName, device.model);
    put(desc.SerialNumber, device.serial);
    put(desc.Version, "2.4.1");
    put(desc.DeviceName, device.name);
    put(desc.DiscoveryProtocol, methodName);
    put(desc.MACaddress, device.mac);
    std::string ip = device.address;
    if (!device.port.empty()) ip += ":" + device.port;
    ip += "/" + std::to_string(device.prefixLength);
    put(desc.IP, ip);
    put(desc.Gateway, device.gateway);
    put(desc.DNS1, device.dns1);
    desc.SigPort = device.sigPort;
    desc.DHCP = device.dhcp;
    desc.videoSources = 1;
    desc.MaxNameLength = 64;
    // Blinking and network changes name the device by its MAC address.
    desc.canSendBlink = hasMac;
    desc.canSetNetwork = hasMac;
    desc.canSetDNS1 = hasMac;
    desc.canSetPassword = 1;
    desc.CanSendFw = 1;
    return desc;
}

std::string dotted(std::uint32_t networkOrder) {
    unsigned char b[4];
    std::memcpy(b, &networkOrder, sizeof b);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

int prefixOf(std::uint32_t networkOrderMask) {
    unsigned char b[4];
    std::memcpy(b, &networkOrderMask, sizeof b);
    std::uint32_t mask = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                         std::uint32_t(b[2]) << 8 | b[3];
    int length = 0;
    for (; mask & 0x80000000u; mask <<= 1) ++length;
    return length;
}

SimDevice* findByMac(const char* mac) {
    for (SimDevice& device : fleet)
        if (!device.mac.empty() && device.mac == mac) return &device;
    return nullptr;
}

}  // namespace

extern "C" {

int getEngineVersion() { return 22; }

void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    *type = 30;
    *count = 1;
}

void GetDiscName(char* buffer, std::int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", methodName);
}

void DFind(const char*, const char*, Telvar::DiscoveryResultClbk callback, void* context, int,
           const std::uint32_t* addresses, std::uint32_t count) {
    std::vector<DeviceDesc> found;
    {
        std::lock_guard<std::mutex> guard(fleetLock);
        for (const SimDevice& device : fleet) found.push_back(describe(device));
    }
    for (std::uint32_t i = 0; i < count; ++i)
        callback(found.data(), static_cast<std::uint32_t>(found.size()), context, addresses[i]);
}

// Nothing to let go: the fleet lives as long as the plug-in is loaded.
void DRelease() {}

int DSendBlink(const char* mac, const std::uint32_t*, std::uint32_t) {
    std::lock_guard<std::mutex> guard(fleetLock);
    const SimDevice* device = findByMac(mac);
    if (device == nullptr) return -1;
    std::printf("SimDiscovery: %s (%s) is blinking\n", device->name.c_str(), mac);
    return 0;
}

int DUpdateNetCfg(const char* user, const char* password, std::uint32_t currentAddress,
                  const char* mac, const char* newMac, NetCfgDesc config, const std::uint32_t*,
                  std::uint32_t) {
    (void)password;  // the simulated devices take any credentials
    std::lock_guard<std::mutex> guard(fleetLock);
    SimDevice* device = findByMac(mac);
    if (device == nullptr || device->address != dotted(currentAddress)) return -1;
    if (config.NetChanged) {
        device->dhcp = config.DHCP;
        if (!config.DHCP) {
            device->address = dotted(config.IP);
            device->prefixLength = prefixOf(config.SubnetMask);
            if (config.Gateway != 0) device->gateway = dotted(config.Gateway);
        }
        device->mac = newMac;
    }
    if (config.NameChanged) device->name.assign(config.Name, strnlen(config.Name, sizeof config.Name));
    if (config.DNS1Changed) device->dns1 = dotted(config.DNS1);
    std::printf("SimDiscovery: %s (%s) now at %s/%d, changed by %s\n", device->name.c_str(),
                device->mac.c_str(), device->address.c_str(), device->prefixLength, user);
    return 0;
}

// The simulated devices never ask who their recorder is.
int DIdentityResponseService(DeviceDesc*, const std::uint32_t*, std::uint32_t, int) { return 0; }

}  // extern "C"

// The entries have exactly the types the library calls them through.
using Telvar::DiscInterfWrap;
static_assert(std::is_same_v<decltype(&DFind), DiscInterfWrap::DFindFn>);
static_assert(std::is_same_v<decltype(&DRelease), DiscInterfWrap::DReleaseFn>);
static_assert(std::is_same_v<decltype(&DUpdateNetCfg), DiscInterfWrap::DUpdateNetCfgFn>);
static_assert(std::is_same_v<decltype(&DSendBlink), DiscInterfWrap::DSendBlinkFn>);
static_assert(std::is_same_v<decltype(&DIdentityResponseService),
                             DiscInterfWrap::DIdentityResponseServiceFn>);
