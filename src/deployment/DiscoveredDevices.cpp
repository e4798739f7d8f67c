// Filing, ageing and erasing the records of one interface's scan cache, and
// its JSON text.
#include "deployment/DiscoveredDevices.h"

#include <algorithm>

namespace Telvar {

void DiscoveredDevices::update(const DeviceDesc& desc) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&desc](const ScanRecord& record) { return record.matches(desc); });
    if (found != records.end()) records.erase(found);
    records.emplace_back(desc);
}

void DiscoveredDevices::eraseByIP(const std::string& ip) {
    std::lock_guard<std::mutex> guard(lock);
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&ip](const ScanRecord& record) { return record.IP == ip; }),
                  records.end());
}

void DiscoveredDevices::purgeStale() {
    std::lock_guard<std::mutex> guard(lock);
    const ScanTime now = scanClockNow();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&now](const ScanRecord& record) { return record.isStale(now); }),
                  records.end());
}

std::string DiscoveredDevices::toJson() {
    rapidjson::StringBuffer buffer(nullptr, 256);
    JsonWriter writer(buffer);
    writeJson(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void DiscoveredDevices::writeJson(JsonWriter& writer) {
    writer.StartObject();
    writer.Key("devices");
    writer.StartArray();
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const ScanRecord& record : records) record.writeJson(writer);
    }
    writer.EndArray();
    writer.EndObject();
}

}  // namespace Telvar
