// "SetAddress": a discovery method gives a device a new network configuration.
#include <cstring>

#include "deployment/DeplReply.h"
#include "deployment/DeploymentContext.h"
#include "deployment/DottedAddress.h"
#include "telvar/PluginMan.h"

namespace Telvar {

namespace {

// False when the text does not fit the field with its NUL.
template <std::size_t N>
bool copyField(char (&field)[N], const std::string& text) {
    if (text.size() >= N) return false;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
    return true;
}

}  // namespace

int PluginMan::setAddressCommand(const RequestParams& params, DeplReply& reply) {
    NetCfgDesc config;
    std::memset(&config, 0, sizeof config);
    std::string discovery, mac, newMac, oldText, user, password;
    bool nameChanged = false, subnetMaskChanged = false, gatewayChanged = false;
    bool dns1Changed = false, dns2Changed = false, dhcpChanged = false;
    std::uint32_t interfaceAddress = 0;
    std::uint32_t oldAddress = 0;
    bool valid = true;

    // Every conversion that fails, and every text too long for its field,
    // makes the request invalid, whatever follows. The record is packed: its
    // fields are written by value.
    const auto convert = [&valid](const std::string& text, AddressRule rule,
                                  std::uint32_t current) {
        std::uint32_t converted = current;
        if (!text.empty() && !dottedToAddress(text, rule, converted)) valid = false;
        return converted;
    };
    for (const auto& [name, value] : params) {
        if (name == "DiscoveryProtocol") {
            discovery = value;
        } else if (name == "DVR_IP") {
            interfaceAddress = convert(value, interfaceRule, interfaceAddress);
        } else if (name == "old_IP") {
            if (!value.empty()) oldText = value;
            oldAddress = convert(value, plainRule, oldAddress);
        } else if (name == "IP") {
            config.IP = convert(value, plainRule, config.IP);
        } else if (name == "SubnetMask") {
            config.SubnetMask = convert(value, plainRule, config.SubnetMask);
        } else if (name == "Gateway") {
            config.Gateway = convert(value, plainRule, config.Gateway);
        } else if (name == "DNS1") {
            config.DNS1 = convert(value, plainRule, config.DNS1);
        } else if (name == "DNS2") {
            config.DNS2 = convert(value, plainRule, config.DNS2);
        } else if (name == "MAC") {
            mac = value;
        } else if (name == "NEWMAC") {
            newMac = value;
        } else if (name == "Name") {
            valid = copyField(config.Name, value) && valid;
        } else if (name == "ModelName") {
            valid = copyField(config.ModelName, value) && valid;
        } else if (name == "username") {
            user = value;
        } else if (name == "password") {
            password = value;
        } else if (name == "DHCP") {
            config.DHCP = value == "True" ? 1 : 0;
        } else if (name == "NameChanged") {
            nameChanged = value == "True";
        } else if (name == "SubnetMaskChanged") {
            subnetMaskChanged = value == "True";
        } else if (name == "GatewayChanged") {
            gatewayChanged = value == "True";
        } else if (name == "DNS1Changed") {
            dns1Changed = value == "True";
        } else if (name == "DNS2Changed") {
            dns2Changed = value == "True";
        } else if (name == "DHCPChanged") {
            dhcpChanged = value == "True";
        }
    }
    if (newMac.empty()) newMac = mac;

    if (!valid || mac.empty() || interfaceAddress == 0 || oldAddress == 0 || discovery.empty() ||
        user.empty() || (config.DHCP == 0 && (config.IP == 0 || config.SubnetMask == 0)))
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);

    config.NetChanged = (dhcpChanged || subnetMaskChanged || gatewayChanged ||
                         oldAddress != config.IP || mac != newMac)
                            ? 1
                            : 0;
    config.NameChanged = nameChanged ? 1 : 0;
    config.DNS1Changed = dns1Changed ? 1 : 0;
    config.DNS2Changed = dns2Changed ? 1 : 0;

    // The cache forgets the old address whatever the change's outcome.
    deplContext->forgetDevice(oldText, interfaceAddress);
    if (updateNetCfg(discovery.c_str(), user.c_str(), password.c_str(), oldAddress, 0, mac.c_str(),
                     newMac.c_str(), config, &interfaceAddress, 1) == -1)
        return errorReply(reply, 500, "communication_error", DevResult::CommunicationError);
    *reply.status = 200;
    return DevResult::Success;
}

}  // namespace Telvar
