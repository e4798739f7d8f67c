// Parsing a deployment request into its parameter list.
#include "deployment/RequestParams.h"

#include <cctype>
#include <limits>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "pluginhost/OutsideJson.h"

namespace Telvar {

namespace {

// A number's text as JSON writes it: integers in decimal, others in the
// shortest form that reads back the same.
std::string numberText(const rapidjson::Value& value) {
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    if (value.IsUint64()) return std::to_string(value.GetUint64());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.Double(value.GetDouble());
    return buffer.GetString();
}

}  // namespace

PluginMan::RequestParams parseRequestParams(const char* request) {
    PluginMan::RequestParams params;
    if (request == nullptr) return params;
    rapidjson::Document document;
    if (!parseOutsideJson(document, request) || !document.IsObject()) return params;

    for (const auto& member : document.GetObject()) {
        // Texts end at their first NUL, as the commands read them.
        std::string name = member.name.GetString();
        const rapidjson::Value& value = member.value;
        if (value.IsString())
            params.emplace_back(std::move(name), value.GetString());
        else if (value.IsNumber())
            params.emplace_back(std::move(name), numberText(value));
        else if (value.IsBool())
            params.emplace_back(std::move(name), value.GetBool() ? "true" : "false");
    }
    return params;
}

std::int32_t leadingInteger(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    constexpr long long highest = std::numeric_limits<std::int32_t>::max();
    constexpr long long lowest = std::numeric_limits<std::int32_t>::min();
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > highest + 1) break;  // held to the range below
    }
    if (negative) value = -value;
    if (value > highest) return static_cast<std::int32_t>(highest);
    if (value < lowest) return static_cast<std::int32_t>(lowest);
    return static_cast<std::int32_t>(value);
}

bool readDeviceRequest(const std::string& name, const std::string& value, DeviceRequest& device) {
    if (name == "brand")
        device.brand = value;
    else if (name == "model")
        device.model = value;
    else if (name == "username")
        device.user = value;
    else if (name == "password")
        device.password = value;
    else if (name == "IP")
        device.ip = value;
    else if (name == "port")
        device.port = leadingInteger(value);
    else
        return false;
    return true;
}

}  // namespace Telvar
