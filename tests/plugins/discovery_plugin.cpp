// Test discovery plug-in: reports its name and records every call.
// Variants: TEST_DISCOVERY_NAME, TEST_NO_GETDISCNAME, TEST_NO_DRELEASE.
#include <cstdio>
#include <cstring>

#include "CallLog.h"
#include "telvar/DiscMethStore.h"

#ifndef TEST_DISCOVERY_NAME
#  define TEST_DISCOVERY_NAME "TestDiscovery"
#endif

namespace {
testplugin::CallLog callLog;
}

TEST_PLUGIN_EXPORT testplugin::CallLog* testCallLog() { return &callLog; }

TEST_PLUGIN_EXPORT int getEngineVersion() { return 22; }

TEST_PLUGIN_EXPORT void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    callLog.add(testplugin::record("registerPlugin"));
    *type = 30;
    *count = 0;
}

#ifndef TEST_NO_GETDISCNAME
TEST_PLUGIN_EXPORT void GetDiscName(char* buffer, std::int32_t size) {
    callLog.add(testplugin::record("GetDiscName", size, static_cast<int>(buffer[0])));
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", TEST_DISCOVERY_NAME);
}
#endif

TEST_PLUGIN_EXPORT void DFind(const char* firstText, const char* secondText,
                              Telvar::DiscoveryResultClbk callback, void* context, int jobIndex,
                              const std::uint32_t* addresses, std::uint32_t count) {
    callLog.add(testplugin::record("DFind", firstText, secondText, callback, context, jobIndex,
                                   addresses, count));
}

#ifndef TEST_NO_DRELEASE
TEST_PLUGIN_EXPORT void DRelease() { callLog.add(testplugin::record("DRelease")); }
#endif

TEST_PLUGIN_EXPORT int DSendBlink(const char* device, const std::uint32_t* addresses,
                                  std::uint32_t count) {
    callLog.add(testplugin::record("DSendBlink", device, addresses, count));
    return 0;
}
