// The deployment client's table of scan caches, one per network interface.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "deployment/DiscoveredDevices.h"
#include "telvar/Export.h"
#include "telvar/PluginRecords.h"

namespace Telvar {

class PluginMan;

class DeploymentContext {
public:
    explicit DeploymentContext(PluginMan* manager) : owner(manager) {}
    DeploymentContext(const DeploymentContext&) = delete;
    DeploymentContext& operator=(const DeploymentContext&) = delete;
    ~DeploymentContext();

    // Finds or creates the interface's cache, drops its stale records and
    // copies its JSON text into `body` when the text is at least 2 bytes
    // shorter than the buffer; `body` is untouched otherwise. Always true.
    bool getDevicesJson(char* body, int bodySize, std::uint32_t interfaceAddress);
    // Removes the records with that address from the interface's cache, if
    // the interface has one. Always true.
    bool forgetDevice(std::string ip, std::uint32_t interfaceAddress);
    // The interface's cache, or empty; never creates one.
    std::shared_ptr<DiscoveredDevices> getCache(std::uint32_t interfaceAddress);

    // The discovery result callback of "Scan"; `context` is the context.
    // Files the reports into the interface's cache when it has one. Always 0.
    static int TELVAR_CALLBACK onDiscoveryResult(DeviceDesc* results, std::uint32_t count,
                                                 void* context, std::uint32_t interfaceAddress);

private:
    [[maybe_unused]] PluginMan* owner;
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<DiscoveredDevices>> caches;
};

}  // namespace Telvar
