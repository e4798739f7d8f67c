// The scan reply of an interface holding 1,000 devices, beside RapidJSON
// writing the same 1,000 objects directly, and filing 1,000 reports.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "deployment/DeploymentContext.h"
#include "platform/platform.h"

namespace {

constexpr int deviceCount = 1000;
constexpr std::uint32_t interfaceAddress = 0x0100000A;

// Records never age during a run.
std::time_t fixedUtcTime() { return 1700000000; }

template <std::size_t N>
void setText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

std::vector<Telvar::DeviceDesc> reports() {
    std::vector<Telvar::DeviceDesc> devices(deviceCount);
    for (int i = 0; i < deviceCount; ++i) {
        Telvar::DeviceDesc& desc = devices[i];
        std::memset(&desc, 0, sizeof desc);
        char text[64];
        setText(desc.VendorName, i % 3 == 0 ? "Axis" : "BrevantD");
        setText(desc.ModelName, i % 2 == 0 ? "QW-2000" : "P1435");
        std::snprintf(text, sizeof text, "SN-%06d", i);
        setText(desc.SerialNumber, text);
        std::snprintf(text, sizeof text, "00:40:8c:00:%02x:%02x", i / 256, i % 256);
        setText(desc.MACaddress, text);
        setText(desc.Version, "5.51.2");
        std::snprintf(text, sizeof text, "Camera \"%d\"", i);
        setText(desc.DeviceName, text);
        setText(desc.DiscoveryProtocol, "BenchDiscovery");
        std::snprintf(text, sizeof text, "10.0.%d.%d:8080/24", i / 250, i % 250 + 2);
        setText(desc.IP, text);
        setText(desc.Gateway, "10.0.0.1");
        setText(desc.DNS1, "10.0.0.1");
        setText(desc.SetupPage, "/index.html");
        desc.ModelID = i;
        desc.DefaultBrowser = i % 3;
        desc.MaxNameLength = 32;
        desc.videoSources = 1;
        desc.canSendBlink = 1;
        desc.HasSetup = 1;
    }
    return devices;
}

void writeText(Telvar::JsonWriter& writer, const char* key, const std::string& value) {
    writer.Key(key);
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void writeNumber(Telvar::JsonWriter& writer, const char* key, int value) {
    writer.Key(key);
    writer.Int(value);
}

void writeFlag(Telvar::JsonWriter& writer, const char* key, std::uint8_t value) {
    writer.Key(key);
    writer.Bool(value != 0);
}

// The same objects written straight from their fields: no cache, lock,
// purge or copy into a reply buffer.
void writeDirect(Telvar::JsonWriter& writer, const Telvar::ScanRecord& r) {
    static const char* const browsers[] = {"OSDefault", "IE", "Config"};
    writer.StartObject();
    writeText(writer, "DisplayVendorName", r.DisplayVendorName);
    writeText(writer, "VendorName", r.VendorName);
    writeText(writer, "ModelName", r.ModelName);
    writeText(writer, "DefaultUsername", r.DefaultUsername);
    writeText(writer, "DefaultPassword", r.DefaultPassword);
    writer.Key("DefaultBrowser");
    writer.String(r.DefaultBrowser >= 0 && r.DefaultBrowser < 3 ? browsers[r.DefaultBrowser]
                                                                : browsers[0]);
    writeNumber(writer, "ModelID", r.ModelID);
    writeNumber(writer, "SubModelID", r.SubModelID);
    writeText(writer, "SerialNumber", r.SerialNumber);
    writeText(writer, "MACaddress", r.MACaddress);
    writeText(writer, "Version", r.Version);
    writeNumber(writer, "DeviceClass", r.DeviceClass);
    writeText(writer, "DeviceName", r.DeviceName);
    writeNumber(writer, "MaxNameLength", r.MaxNameLength);
    writeText(writer, "DiscoveryProtocol", r.DiscoveryProtocol);
    writeNumber(writer, "canSetNetwork", r.canSetNetwork);
    writeNumber(writer, "SigPort", r.SigPort);
    writeNumber(writer, "StationID", r.StationID);
    writeNumber(writer, "DHCP", r.DHCP);
    writeText(writer, "IP", r.IP);
    writeText(writer, "Netmask", r.Netmask);
    writeText(writer, "Gateway", r.Gateway);
    writeText(writer, "DNS1", r.DNS1);
    writeText(writer, "DNS2", r.DNS2);
    writeNumber(writer, "videoSources", r.videoSources);
    writeFlag(writer, "canSendBlink", r.canSendBlink);
    writeFlag(writer, "HasSetup", r.HasSetup);
    writeText(writer, "SetupPage", r.SetupPage);
    writeFlag(writer, "SetupIsHttps", r.SetupIsHttps);
    writeFlag(writer, "ProxyHas2Port", r.ProxyHas2Port);
    writeFlag(writer, "CanSendFw", r.CanSendFw);
    writeFlag(writer, "canSetDNS1", r.canSetDNS1);
    writeFlag(writer, "canSetDNS2", r.canSetDNS2);
    writeFlag(writer, "canSetMAC", r.canSetMAC);
    writeFlag(writer, "isFirstLogin", r.isFirstLogin);
    writeFlag(writer, "canSetPassword", r.canSetPassword);
    writer.EndObject();
}

void ScanReply1000(benchmark::State& state) {
    Telvar::platform::setClocksForTesting(nullptr, &fixedUtcTime);
    Telvar::DeploymentContext context(nullptr);
    std::vector<char> body(1 << 20);
    context.getDevicesJson(body.data(), static_cast<int>(body.size()), interfaceAddress);
    std::vector<Telvar::DeviceDesc> devices = reports();
    Telvar::DeploymentContext::onDiscoveryResult(devices.data(), deviceCount, &context,
                                                 interfaceAddress);
    for (auto _ : state) {
        context.getDevicesJson(body.data(), static_cast<int>(body.size()), interfaceAddress);
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bytes"] = static_cast<double>(std::strlen(body.data()));
    Telvar::platform::setClocksForTesting(nullptr, nullptr);
}
BENCHMARK(ScanReply1000);

void RapidJsonDirect1000(benchmark::State& state) {
    std::vector<Telvar::ScanRecord> records;
    for (const Telvar::DeviceDesc& desc : reports()) records.emplace_back(desc);
    for (auto _ : state) {
        rapidjson::StringBuffer buffer(nullptr, 256);
        Telvar::JsonWriter writer(buffer);
        writer.StartObject();
        writer.Key("devices");
        writer.StartArray();
        for (const Telvar::ScanRecord& record : records) writeDirect(writer, record);
        writer.EndArray();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(RapidJsonDirect1000);

void File1000Reports(benchmark::State& state) {
    const std::vector<Telvar::DeviceDesc> devices = reports();
    for (auto _ : state) {
        Telvar::DiscoveredDevices cache;
        for (const Telvar::DeviceDesc& desc : devices) cache.update(desc);
        benchmark::DoNotOptimize(&cache);
    }
}
BENCHMARK(File1000Reports);

}  // namespace

BENCHMARK_MAIN();
