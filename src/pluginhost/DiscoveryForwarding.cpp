// Discovery runs and the requests forwarded to one discovery method by name.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "telvar/DiscMethStore.h"

namespace Telvar {

// Each call below takes one use of the method it calls and keeps it: a method
// once called stays filed, and its plug-in loaded, until the registry goes.

bool DiscMethStore::findDevices(const char* firstText, const char* secondText,
                                DiscoveryResultClbk callback, void* context,
                                const std::uint32_t* addresses, std::uint32_t count) {
    std::array<DiscoveryJob, maxJobs> jobs;
    int filled = 0;
    if (firstText == nullptr || secondText == nullptr) {
        std::vector<std::string> names;
        listDiscoverers(names);
        for (const std::string& name : names) {
            if (filled == maxJobs) break;
            DiscoveryJob& job = jobs[filled++];
            job.method = name;
            if (firstText != nullptr) job.firstText = firstText;
            // secondText stays empty: no form of the run hands the plug-ins one.
        }
    }
    for (int index = 0; index < filled; ++index) {
        const DiscoveryJob& job = jobs[index];
        DiscInterfWrap* table = acquireDiscoverer(job.method.c_str());
        if (table == nullptr || table->DFind == nullptr) continue;
        table->DFind(job.firstText.c_str(), job.secondText.c_str(), callback, context, index,
                     addresses, count);
    }
    return true;
}

int DiscMethStore::sendBlink(const char* name, const char* device,
                             const std::uint32_t* addresses, std::uint32_t count) {
    DiscInterfWrap* table = acquireDiscoverer(name);
    if (table == nullptr || table->DSendBlink == nullptr) return -1;
    return table->DSendBlink(device, addresses, count);
}

int DiscMethStore::updateNetCfg(const char* name, const char* user, const char* password,
                                std::uint32_t currentAddress, std::uint32_t /*unused*/,
                                const char* mac, const char* newMac, NetCfgDesc config,
                                const std::uint32_t* addresses, std::uint32_t count) {
    DiscInterfWrap* table = acquireDiscoverer(name);
    if (table == nullptr || table->DUpdateNetCfg == nullptr) return -1;
    return table->DUpdateNetCfg(user, password, currentAddress, mac, newMac, config, addresses,
                                count);
}

int DiscMethStore::IdentityResponseService(DeviceDesc* device, const std::uint32_t* addresses,
                                           std::uint32_t count, bool flag) {
    // The field need not hold a NUL: its 30 bytes bound the name.
    const std::string name(device->DiscoveryProtocol,
                           strnlen(device->DiscoveryProtocol, sizeof device->DiscoveryProtocol));
    DiscInterfWrap* table = acquireDiscoverer(name.c_str());
    if (table == nullptr || table->DIdentityResponseService == nullptr) return -1;
    return table->DIdentityResponseService(device, addresses, count, flag ? 1 : 0);
}

}  // namespace Telvar
