// Test discovery plug-in for the deployment client: reports the records a test
// hands it (from the calling thread or from threads of its own, all within
// "DFind"), and records blink and network-change requests.
// Variants: TEST_DISCOVERY_NAME (the method's name), TEST_BUILT_IN_FLEET (reports
// a small fixed fleet until a test sets other records).
//
// Texts and the NetCfgDesc are recorded as words pointing at copies that the
// plug-in keeps while it is loaded.
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CallLog.h"
#include "telvar/PluginRecords.h"

#ifndef TEST_DISCOVERY_NAME
#  define TEST_DISCOVERY_NAME "DeplDiscovery"
#endif

namespace {

testplugin::CallLog callLog;

std::mutex stateLock;
std::deque<std::string> keptCopies;
int reportThreads = 0;
int entryResult = 0;
bool throwing = false;

#ifdef TEST_BUILT_IN_FLEET
template <std::size_t N>
void setText(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
}

Telvar::DeviceDesc device(const char* vendor, const char* model, const char* serial,
                          const char* mac, const char* ip, std::int32_t sigPort,
                          const char* name) {
    Telvar::DeviceDesc desc;
    std::memset(&desc, 0, sizeof desc);
    setText(desc.VendorName, vendor);
    setText(desc.ModelName, model);
    setText(desc.SerialNumber, serial);
    setText(desc.MACaddress, mac);
    setText(desc.IP, ip);
    setText(desc.DeviceName, name);
    setText(desc.DiscoveryProtocol, TEST_DISCOVERY_NAME);
    desc.SigPort = sigPort;
    desc.canSendBlink = 1;
    return desc;
}
#endif

std::vector<Telvar::DeviceDesc> initialReports() {
#ifdef TEST_BUILT_IN_FLEET
    return {
        device("Axis", "P1435", "AX-1", "00:40:8c:12:34:56", "192.168.1.20:8080/24", 0,
               "Lobby \"east\""),
        device("BrevantD", "QW-2000", "BR-0001", "", "192.168.1.21/20", 80, "Gate"),
        device("OncamOnvif", "C-08", "ON-7", "00:1a:2b:3c:4d:5e", "192.168.1.22:abc", 0,
               "Hall\tway"),
        device("Other", "X", "", "", "192.168.1.23/33", 0, "\x01"),
        device("DeplVendor", "Model0", "DV-1", "00:de:00:00:00:01", "192.168.1.24", 554,
               "Yard"),
    };
#else
    return {};
#endif
}

std::vector<Telvar::DeviceDesc> reports = initialReports();

void throwWhenAsked() {
    std::lock_guard<std::mutex> guard(stateLock);
    if (throwing) throw std::runtime_error("discovery entry failed");
}

const char* keep(const void* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(stateLock);
    keptCopies.emplace_back(static_cast<const char*>(data), size);
    return keptCopies.back().c_str();
}

const char* keepText(const char* text) {
    return text != nullptr ? keep(text, std::strlen(text)) : nullptr;
}

int result() {
    std::lock_guard<std::mutex> guard(stateLock);
    return entryResult;
}

}  // namespace

TEST_PLUGIN_EXPORT testplugin::CallLog* testCallLog() { return &callLog; }

// Drops the call log and the copies its words point at, so that a long fuzz
// run keeps a bounded record.
TEST_PLUGIN_EXPORT void testForgetRecords() {
    std::lock_guard<std::mutex> guard(stateLock);
    callLog.clear();
    keptCopies.clear();
}

// Each "DFind" reports these records in one call: from the calling thread when
// `threads` is 0, else once from each of `threads` threads that it starts and
// joins before it returns.
TEST_PLUGIN_EXPORT void testSetReports(const Telvar::DeviceDesc* devices, std::uint32_t count,
                                       int threads) {
    std::lock_guard<std::mutex> guard(stateLock);
    reports.assign(devices, devices + count);
    reportThreads = threads;
}

// Makes "DFind", "DSendBlink" and "DUpdateNetCfg" raise an exception.
TEST_PLUGIN_EXPORT void testSetThrow(int value) {
    std::lock_guard<std::mutex> guard(stateLock);
    throwing = value != 0;
}

// What "DSendBlink" and "DUpdateNetCfg" answer.
TEST_PLUGIN_EXPORT void testSetResult(int value) {
    std::lock_guard<std::mutex> guard(stateLock);
    entryResult = value;
}

TEST_PLUGIN_EXPORT int getEngineVersion() { return 22; }

TEST_PLUGIN_EXPORT void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    *type = 30;
    *count = 1;
}

TEST_PLUGIN_EXPORT void GetDiscName(char* buffer, std::int32_t size) {
    std::strncpy(buffer, TEST_DISCOVERY_NAME, static_cast<std::size_t>(size) - 1);
}

TEST_PLUGIN_EXPORT void DFind(const char*, const char*, Telvar::DiscoveryResultClbk callback,
                              void* context, int, const std::uint32_t* addresses,
                              std::uint32_t count) {
    const std::uint32_t interfaceAddr = count != 0 ? addresses[0] : 0;
    callLog.add(testplugin::record("DFind", interfaceAddr, count));
    throwWhenAsked();
    std::vector<Telvar::DeviceDesc> devices;
    int threads = 0;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        devices = reports;
        threads = reportThreads;
    }
    if (devices.empty()) return;
    const auto report = [&] {
        // Each call gets an array of its own, as a plug-in would fill one.
        std::vector<Telvar::DeviceDesc> copy = devices;
        callback(copy.data(), static_cast<std::uint32_t>(copy.size()), context, interfaceAddr);
    };
    if (threads == 0) {
        report();
        return;
    }
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) running.emplace_back(report);
    for (std::thread& thread : running) thread.join();
}

TEST_PLUGIN_EXPORT int DSendBlink(const char* device, const std::uint32_t* addresses,
                                  std::uint32_t count) {
    callLog.add(testplugin::record("DSendBlink", keepText(device), addresses[0], count));
    throwWhenAsked();
    return result();
}

TEST_PLUGIN_EXPORT int DUpdateNetCfg(const char* user, const char* password,
                                     std::uint32_t currentAddress, const char* mac,
                                     const char* newMac, Telvar::NetCfgDesc config,
                                     const std::uint32_t* addresses, std::uint32_t count) {
    callLog.add(testplugin::record("DUpdateNetCfg", keepText(user), keepText(password),
                                   currentAddress, keepText(mac), keepText(newMac),
                                   keep(&config, sizeof config), addresses[0], count));
    throwWhenAsked();
    return result();
}
