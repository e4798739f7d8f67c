// The manager's exported discovery methods, handed on to its discovery registry.
#include "telvar/PluginMan.h"

namespace Telvar {

void PluginMan::findAllDev(DiscoveryResultClbk callback, void* context,
                           const std::uint32_t* addresses, std::uint32_t count) {
    discoveryStore.findDevices(nullptr, nullptr, callback, context, addresses, count);
}

void PluginMan::findDevices(const char* text, DiscoveryResultClbk callback, void* context,
                            const std::uint32_t* addresses, std::uint32_t count) {
    discoveryStore.findDevices(text, nullptr, callback, context, addresses, count);
}

void PluginMan::findDevices(const char* firstText, const char* secondText,
                            DiscoveryResultClbk callback, void* context,
                            const std::uint32_t* addresses, std::uint32_t count) {
    discoveryStore.findDevices(firstText, secondText, callback, context, addresses, count);
}

int PluginMan::sendBlink(const char* name, const char* device, const std::uint32_t* addresses,
                         std::uint32_t count) {
    return discoveryStore.sendBlink(name, device, addresses, count);
}

int PluginMan::updateNetCfg(const char* name, const char* user, const char* password,
                            std::uint32_t currentAddress, std::uint32_t unused, const char* mac,
                            const char* newMac, NetCfgDesc config,
                            const std::uint32_t* addresses, std::uint32_t count) {
    return discoveryStore.updateNetCfg(name, user, password, currentAddress, unused, mac, newMac,
                                       config, addresses, count);
}

int PluginMan::IdentityResponseService(DeviceDesc* device, const std::uint32_t* addresses,
                                       std::uint32_t count, bool flag) {
    return discoveryStore.IdentityResponseService(device, addresses, count, flag);
}

}  // namespace Telvar
