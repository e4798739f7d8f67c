// Shared set-up of the deployment tests: a controllable scan clock, discovery
// reports built field by field, and one command run with its reply.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "PluginFolder.h"
#include "deployment/RequestParams.h"
#include "platform/platform.h"
#include "telvar/PluginMan.h"

namespace deploytest {

// The UTC clock of the scan records, set by the test.
class FakeClock {
public:
    FakeClock() { Telvar::platform::setClocksForTesting(nullptr, &read); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() { Telvar::platform::setClocksForTesting(nullptr, nullptr); }
    void set(std::time_t seconds) { now = seconds; }
    void advance(std::time_t seconds) { now += seconds; }

private:
    static std::time_t read() { return now.load(); }
    static inline std::atomic<std::time_t> now{1700000000};
};

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A zeroed report with the fields that identify it.
inline Telvar::DeviceDesc report(const std::string& mac, const std::string& serial,
                                 const std::string& method, const std::string& ip = "10.0.0.9") {
    Telvar::DeviceDesc desc;
    std::memset(&desc, 0, sizeof desc);
    setText(desc.MACaddress, mac);
    setText(desc.SerialNumber, serial);
    setText(desc.DiscoveryProtocol, method);
    setText(desc.IP, ip);
    return desc;
}

inline std::uint32_t address(const char* text) {
    std::uint32_t value = 0;
    EXPECT_TRUE(Telvar::platform::parseIPv4(text, value)) << text;
    return value;
}

struct Reply {
    int result = 0;
    int status = 0;
    std::string body;
    std::string contentType;
};

// Runs one command with reply buffers of the given sizes, pre-filled with
// "x" so that an untouched buffer shows.
inline Reply run(Telvar::PluginMan& manager, const std::string& command,
                 const std::string& request, int bodySize = 4096, int contentTypeSize = 64) {
    std::vector<char> body(static_cast<std::size_t>(bodySize) + 1, 'x');
    std::vector<char> contentType(static_cast<std::size_t>(contentTypeSize) + 1, 'x');
    body.back() = contentType.back() = '\0';
    char aux[8] = "aux";
    Reply reply;
    reply.result = manager.DeplClientCommand(command, Telvar::parseRequestParams(request.c_str()),
                                             nullptr, 0, body.data(), bodySize, contentType.data(),
                                             contentTypeSize, &reply.status, aux, sizeof aux);
    EXPECT_EQ(aux[0], '\0');
    reply.body = body.data();
    reply.contentType = contentType.data();
    return reply;
}

constexpr const char* invalidData = "{\"error\":\"invalid_data\"}";
constexpr const char* communicationError = "{\"error\":\"communication_error\"}";
constexpr const char* json = "application/json";

}  // namespace deploytest
