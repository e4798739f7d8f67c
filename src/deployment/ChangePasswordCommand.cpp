// "ChangePassword": a device object made for the call sets a new password.
#include "deployment/BrandMapping.h"
#include "deployment/DeplReply.h"
#include "deployment/DeviceDescriptionJson.h"
#include "deployment/RequestParams.h"
#include "telvar/NetDevice.h"
#include "telvar/PluginMan.h"

namespace Telvar {

namespace {

// Ends the call's device however the call ends: released, then deleted.
class CallDevice {
public:
    explicit CallDevice(INetworkCamera* device) : device(device) {}
    CallDevice(const CallDevice&) = delete;
    CallDevice& operator=(const CallDevice&) = delete;
    ~CallDevice() {
        try {
            device->Release();
        } catch (...) {
            // The object goes all the same; a throwing plug-in must not end the process.
        }
        delete device;
    }
    INetworkCamera* operator->() const { return device; }

private:
    INetworkCamera* device;
};

constexpr std::size_t longestCredential = 255;

}  // namespace

int PluginMan::changePasswordCommand(const RequestParams& params, DeplReply& reply) {
    DeviceRequest request;
    std::string newPassword;
    for (const auto& [name, value] : params)
        if (!readDeviceRequest(name, value, request) && name == "newPassword") newPassword = value;
    const auto& [brand, model, user, password, ip, port] = request;
    if (brand.empty() || model.empty() || ip.empty())
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);

    const MappedBrand mapped = mapBrand(*this, brand, model);
    if (user.size() > longestCredential || password.size() > longestCredential ||
        newPassword.size() > longestCredential)
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);

    const std::string description =
        writeDeviceDescription({1234, mapped.vendor, mapped.deviceClass, user, password,
                                static_cast<std::uint32_t>(port), ip});
    std::string error;
    INetworkCamera* created = NDeviceCreateJSON(description, error);
    if (created == nullptr)
        return errorReply(reply, 501, "unsupported_device", DevResult::InvalidData);

    const CallDevice device(created);
    const int result = static_cast<int>(device->ChangeDevicePwd(newPassword.c_str()));
    switch (result) {
        case DevResult::Success:
            *reply.status = 200;
            break;
        case DevResult::CommunicationError:
            errorReply(reply, 500, "communication_error", result);
            break;
        case DevResult::WrongCredentials:
            errorReply(reply, 401, "camera-not-authorized", result);
            break;
        default:
            break;  // status stays 500, body and content type empty
    }
    return result;
}

}  // namespace Telvar
