// Writing the JSON device description.
#include "deployment/DeviceDescriptionJson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Telvar {

namespace {

void writeText(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* key,
               const std::string& value) {
    writer.Key(key);
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

}  // namespace

std::string writeDeviceDescription(const DeviceDescription& description) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("Id");
    writer.Uint(description.id);
    writeText(writer, "Vendor", description.vendor);
    writeText(writer, "Model", description.model);
    writeText(writer, "UserName", description.user);
    writeText(writer, "Password", description.password);
    writer.Key("Port");
    writer.Uint(description.port);
    writeText(writer, "IP", description.ip);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace Telvar
