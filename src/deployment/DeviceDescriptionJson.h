// The JSON device description from which deployment commands create a device.
#pragma once

#include <cstdint>
#include <string>

namespace Telvar {

struct DeviceDescription {
    std::uint32_t id;
    std::string vendor;
    std::string model;
    std::string user;
    std::string password;
    std::uint32_t port;
    std::string ip;
};

// One compact object: "Id", "Vendor", "Model", "UserName", "Password",
// "Port", "IP", in that order.
std::string writeDeviceDescription(const DeviceDescription& description);

}  // namespace Telvar
