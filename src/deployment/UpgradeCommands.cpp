// The firmware-upgrade commands: not served yet, answered 501 with an empty
// body.
#include "deployment/DeplReply.h"
#include "telvar/PluginMan.h"

namespace Telvar {

int PluginMan::upgradeStartCommand(const RequestParams&, const std::uint8_t*, int,
                                   DeplReply& reply) {
    *reply.status = 501;
    return DevResult::NotImplemented;
}

int PluginMan::upgradeChunkCommand(const RequestParams&, const std::uint8_t*, int,
                                   DeplReply& reply) {
    *reply.status = 501;
    return DevResult::NotImplemented;
}

}  // namespace Telvar
