// Finding the scan cache of an interface, reading it into a reply and filing
// discovery results into it.
#include "deployment/DeploymentContext.h"

#include <cstring>

namespace Telvar {

DeploymentContext::~DeploymentContext() {
    std::lock_guard<std::mutex> guard(lock);
    caches.clear();
}

bool DeploymentContext::getDevicesJson(char* body, int bodySize, std::uint32_t interfaceAddress) {
    std::shared_ptr<DiscoveredDevices> cache;
    {
        std::lock_guard<std::mutex> guard(lock);
        std::shared_ptr<DiscoveredDevices>& entry = caches[interfaceAddress];
        if (!entry) entry = std::make_shared<DiscoveredDevices>();
        cache = entry;
    }
    cache->purgeStale();
    const std::string text = cache->toJson();
    if (body != nullptr && static_cast<long long>(text.size()) + 1 < bodySize)
        std::memcpy(body, text.c_str(), text.size() + 1);
    return true;
}

std::shared_ptr<DiscoveredDevices> DeploymentContext::getCache(std::uint32_t interfaceAddress) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = caches.find(interfaceAddress);
    return found != caches.end() ? found->second : nullptr;
}

bool DeploymentContext::forgetDevice(std::string ip, std::uint32_t interfaceAddress) {
    if (const std::shared_ptr<DiscoveredDevices> cache = getCache(interfaceAddress))
        cache->eraseByIP(ip);
    return true;
}

int TELVAR_CALLBACK DeploymentContext::onDiscoveryResult(DeviceDesc* results, std::uint32_t count,
                                                         void* context,
                                                         std::uint32_t interfaceAddress) {
    if (context == nullptr || results == nullptr || count == 0) return 0;
    // Nothing may pass back into the plug-in that reports.
    try {
        const std::shared_ptr<DiscoveredDevices> cache =
            static_cast<DeploymentContext*>(context)->getCache(interfaceAddress);
        if (!cache) return 0;
        for (std::uint32_t i = 0; i < count; ++i) cache->update(results[i]);
    } catch (...) {
    }
    return 0;
}

}  // namespace Telvar
