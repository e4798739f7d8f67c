// Test discovery plug-in: reports its name, records every call it receives and
// reports made-up devices through the caller's callback.
// Variants: TEST_DISCOVERY_NAME (the name), TEST_NO_GETDISCNAME, TEST_NAME_WITHOUT_NUL
// (fills the whole name buffer); an entry is left out by renaming it with a
// definition such as DFind=DFind_missing.
//
// Texts and the NetCfgDesc are recorded as words pointing at copies that the
// plug-in keeps while it is loaded (0 for a null text), so a test can read
// them after the call.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallLog.h"
#include "telvar/PluginRecords.h"

#ifndef TEST_DISCOVERY_NAME
#  define TEST_DISCOVERY_NAME "TestDiscovery"
#endif

namespace {

testplugin::CallLog callLog;

std::mutex stateLock;
std::string nameOverride;
// A list, whose empty form allocates nothing: the plug-in's start-up code
// never allocates, so a test that fails allocations in turn cannot make it
// throw through the system loader.
std::list<std::string> keptCopies;

std::atomic<int> entryResult{0};
std::atomic<std::uint32_t> devicesPerReport{0};
std::atomic<bool> reportFromOwnThread{false};

// Run by "DRelease", for tests of what a plug-in may call back from it.
std::atomic<void (*)(void*)> releaseHook{nullptr};
std::atomic<void*> releaseHookContext{nullptr};

// Threads that report on their own; joined at the latest when the plug-in goes.
struct Reporters {
    std::mutex lock;
    std::vector<std::thread> threads;

    void joinAll() {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> guard(lock);
            running.swap(threads);
        }
        for (std::thread& thread : running) thread.join();
    }
    ~Reporters() { joinAll(); }
} reporters;

std::string methodName() {
    std::lock_guard<std::mutex> guard(stateLock);
    return nameOverride.empty() ? std::string(TEST_DISCOVERY_NAME) : nameOverride;
}

const char* keep(const void* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(stateLock);
    keptCopies.emplace_back(static_cast<const char*>(data), size);
    return keptCopies.back().c_str();
}

const char* keepText(const char* text) {
    return text != nullptr ? keep(text, std::strlen(text)) : nullptr;
}

// `count` records named after this method, "<name> <i>" as the device name.
std::vector<Telvar::DeviceDesc> madeUpDevices(std::uint32_t count) {
    const std::string name = methodName();
    std::vector<Telvar::DeviceDesc> devices(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Telvar::DeviceDesc& device = devices[i];
        std::memset(&device, 0, sizeof device);
        std::snprintf(device.VendorName, sizeof device.VendorName, "TestVendor");
        std::snprintf(device.DeviceName, sizeof device.DeviceName, "%s %u", name.c_str(), i);
        std::snprintf(device.DiscoveryProtocol, sizeof device.DiscoveryProtocol, "%s",
                      name.c_str());
        std::snprintf(device.MACaddress, sizeof device.MACaddress, "00:00:00:00:00:%02x", i);
        device.MaxNameLength = static_cast<std::int32_t>(i);
    }
    return devices;
}

void report(Telvar::DiscoveryResultClbk callback, void* context, std::uint32_t interfaceAddr) {
    const std::uint32_t count = devicesPerReport.load();
    if (count == 0 || callback == nullptr) return;
    std::vector<Telvar::DeviceDesc> devices = madeUpDevices(count);
    callback(devices.data(), count, context, interfaceAddr);
}

}  // namespace

TEST_PLUGIN_EXPORT testplugin::CallLog* testCallLog() { return &callLog; }

// The name the next "GetDiscName" reports, in place of TEST_DISCOVERY_NAME.
TEST_PLUGIN_EXPORT void testSetDiscName(const char* name) {
    std::lock_guard<std::mutex> guard(stateLock);
    nameOverride = name;
}

// What "DUpdateNetCfg", "DSendBlink" and "DIdentityResponseService" answer.
TEST_PLUGIN_EXPORT void testSetResult(int result) { entryResult = result; }

// Each "DFind" reports `devices` records (none when 0) from the calling
// thread and, when `fromOwnThread`, once more from a thread it starts.
TEST_PLUGIN_EXPORT void testSetReports(std::uint32_t devices, int fromOwnThread) {
    devicesPerReport = devices;
    reportFromOwnThread = fromOwnThread != 0;
}

// "DRelease" calls `hook` with `context` after recording itself.
TEST_PLUGIN_EXPORT void testSetReleaseHook(void (*hook)(void*), void* context) {
    releaseHookContext = context;
    releaseHook = hook;
}

// Waits until every report from the plug-in's own threads is made.
TEST_PLUGIN_EXPORT void testJoinReporters() { reporters.joinAll(); }

TEST_PLUGIN_EXPORT int getEngineVersion() { return 22; }

TEST_PLUGIN_EXPORT void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    callLog.add(testplugin::record("registerPlugin"));
    *type = 30;
    *count = 0;
}

#ifndef TEST_NO_GETDISCNAME
TEST_PLUGIN_EXPORT void GetDiscName(char* buffer, std::int32_t size) {
    callLog.add(testplugin::record("GetDiscName", size, static_cast<int>(buffer[0])));
#  ifdef TEST_NAME_WITHOUT_NUL
    std::memset(buffer, 'N', static_cast<std::size_t>(size));
#  else
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", methodName().c_str());
#  endif
}
#endif

TEST_PLUGIN_EXPORT void DFind(const char* firstText, const char* secondText,
                              Telvar::DiscoveryResultClbk callback, void* context, int jobIndex,
                              const std::uint32_t* addresses, std::uint32_t count) {
    callLog.add(testplugin::record("DFind", keepText(firstText), keepText(secondText), callback,
                                   context, jobIndex, addresses, count));
    // The array belongs to the caller: a reporting thread takes the value.
    const std::uint32_t interfaceAddr = count != 0 ? addresses[0] : 0;
    report(callback, context, interfaceAddr);
    if (reportFromOwnThread) {
        std::lock_guard<std::mutex> guard(reporters.lock);
        reporters.threads.emplace_back(report, callback, context, interfaceAddr);
    }
}

TEST_PLUGIN_EXPORT void DRelease() {
    callLog.add(testplugin::record("DRelease"));
    if (void (*hook)(void*) = releaseHook.load()) hook(releaseHookContext.load());
}

TEST_PLUGIN_EXPORT int DUpdateNetCfg(const char* user, const char* password,
                                     std::uint32_t currentAddress, const char* mac,
                                     const char* newMac, Telvar::NetCfgDesc config,
                                     const std::uint32_t* addresses, std::uint32_t count) {
    callLog.add(testplugin::record("DUpdateNetCfg", keepText(user), keepText(password),
                                   currentAddress, keepText(mac), keepText(newMac),
                                   keep(&config, sizeof config), addresses, count));
    return entryResult;
}

TEST_PLUGIN_EXPORT int DSendBlink(const char* device, const std::uint32_t* addresses,
                                  std::uint32_t count) {
    callLog.add(testplugin::record("DSendBlink", keepText(device), addresses, count));
    return entryResult;
}

// The flag is taken as the whole word the library passes.
TEST_PLUGIN_EXPORT int DIdentityResponseService(Telvar::DeviceDesc* device,
                                                const std::uint32_t* addresses,
                                                std::uint32_t count, std::uint32_t flag) {
    callLog.add(testplugin::record("DIdentityResponseService", device, addresses, count, flag));
    return entryResult;
}
