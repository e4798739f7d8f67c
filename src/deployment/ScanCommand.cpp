// "Scan": the interface's cached devices into the reply, then a new discovery
// run that refills the cache.
#include <mutex>

#include "deployment/DeplReply.h"
#include "deployment/DeploymentContext.h"
#include "deployment/DottedAddress.h"
#include "telvar/PluginMan.h"

namespace Telvar {

int PluginMan::scanCommand(const RequestParams& params, DeplReply& reply) {
    *reply.status = 400;
    if (params.empty()) return DevResult::Success;
    const auto& [name, value] = params.front();
    std::uint32_t interfaceAddress = 0;
    if (name != "interface" || value.empty() || !dottedToAddress(value, scanRule, interfaceAddress))
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);

    {
        std::lock_guard<std::mutex> guard(scanLock);
        deplContext->getDevicesJson(reply.body, reply.bodySize, interfaceAddress);
    }
    // The run takes no lock here: runs of several scans may overlap.
    findAllDev(&DeploymentContext::onDiscoveryResult, deplContext, &interfaceAddress, 1);
    *reply.status = 200;
    return DevResult::Success;
}

}  // namespace Telvar
