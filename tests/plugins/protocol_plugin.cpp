// Test protocol plug-in. Variants: TEST_PROTOCOL_NAME, TEST_ENGINE_VERSION,
// TEST_KIND, TEST_NO_GETPROTOCOLNAME, TEST_THROW_IN_REGISTRATION and
// -D<Entry>=<OtherName> to leave one of the protocol entries out.
#include <cstdio>
#include <stdexcept>

#include "CallLog.h"
#include "telvar/ProtocolStore.h"

#ifndef TEST_PROTOCOL_NAME
#  define TEST_PROTOCOL_NAME "TestProtocol"
#endif
#ifndef TEST_ENGINE_VERSION
#  define TEST_ENGINE_VERSION 22
#endif
#ifndef TEST_KIND
#  define TEST_KIND 10
#endif

namespace {
testplugin::CallLog callLog;
}

TEST_PLUGIN_EXPORT testplugin::CallLog* testCallLog() { return &callLog; }

TEST_PLUGIN_EXPORT int getEngineVersion() { return TEST_ENGINE_VERSION; }

TEST_PLUGIN_EXPORT void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    callLog.add(testplugin::record("registerPlugin"));
    *type = TEST_KIND;
    *count = 7;  // the library counts a protocol plug-in as one entry whatever it says
}

#ifndef TEST_NO_GETPROTOCOLNAME
TEST_PLUGIN_EXPORT void GetProtocolName(char* buffer, std::int32_t size) {
    callLog.add(testplugin::record("GetProtocolName", size, static_cast<int>(buffer[0])));
#  ifdef TEST_THROW_IN_REGISTRATION
    throw std::runtime_error("registration failed");
#  endif
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", TEST_PROTOCOL_NAME);
}
#endif

// The library never calls these; only their addresses matter.
#define TEST_PROTOCOL_ENTRY(name) \
    TEST_PLUGIN_EXPORT void name() { callLog.add(testplugin::record("protocol entry")); }
TELVAR_PROTOCOL_ENTRIES(TEST_PROTOCOL_ENTRY)
