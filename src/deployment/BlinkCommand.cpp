// "Blink": a discovery method makes a device signal itself.
#include "deployment/DeplReply.h"
#include "deployment/DottedAddress.h"
#include "telvar/PluginMan.h"

namespace Telvar {

int PluginMan::blinkCommand(const RequestParams& params, DeplReply& reply) {
    std::string discovery;
    std::string mac;
    std::uint32_t interfaceAddress = 0;
    bool converted = true;
    for (const auto& [name, value] : params) {
        if (name == "DiscoveryProtocol")
            discovery = value;
        else if (name == "DVR_IP" && !value.empty())
            converted = dottedToAddress(value, interfaceRule, interfaceAddress) && converted;
        else if (name == "MAC")
            mac = value;
    }
    if (!converted || mac.empty() || interfaceAddress == 0 || discovery.empty())
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);

    if (sendBlink(discovery.c_str(), mac.c_str(), &interfaceAddress, 1) == -1)
        return errorReply(reply, 500, "communication_error", DevResult::CommunicationError);
    *reply.status = 200;
    return DevResult::Success;
}

}  // namespace Telvar
