// A deployment request's JSON object as a parameter list, and the reading of
// numeric parameter texts.
#pragma once

#include <cstdint>
#include <string>

#include "telvar/PluginMan.h"

namespace Telvar {

// The top-level string, number and boolean members of the request's object,
// in document order. Empty when the text is not one JSON object.
PluginMan::RequestParams parseRequestParams(const char* request);

// The text's leading decimal integer (white space, an optional sign, digits),
// 0 when it does not start so; held to the 32-bit range.
std::int32_t leadingInteger(const std::string& text);

// The device a "ChangePassword" or "UpgradeStart" request names; "port" is 0
// when the request has none.
struct DeviceRequest {
    std::string brand, model, user, password, ip;
    std::int32_t port = 0;
};

// Takes one parameter into `device` when it names the device; false for any
// other parameter.
bool readDeviceRequest(const std::string& name, const std::string& value, DeviceRequest& device);

}  // namespace Telvar
