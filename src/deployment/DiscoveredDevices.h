// The scan cache of one network interface.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "deployment/ScanRecord.h"

namespace Telvar {

class DiscoveredDevices {
public:
    DiscoveredDevices() = default;
    DiscoveredDevices(const DiscoveredDevices&) = delete;
    DiscoveredDevices& operator=(const DiscoveredDevices&) = delete;

    // Files one report: the first record it matches goes, the new one is
    // appended.
    void update(const DeviceDesc& desc);
    void eraseByIP(const std::string& ip);
    // Drops the records more than 3 seconds old at one reading of the clock.
    void purgeStale();
    std::string toJson();
    void writeJson(JsonWriter& writer);

private:
    std::mutex lock;
    std::vector<ScanRecord> records;
};

}  // namespace Telvar
