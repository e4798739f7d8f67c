// Sample device plug-in: simulated cameras and encoders of the vendor
// "Vontral", which accept a password change and firmware chunks.
//
// What a plug-in author learns from it:
// - Registration: "getEngineVersion" answers 22, "registerPlugin" gives the
//   kind (20, device) and the model count; then, per model i,
//   "GetDeviceVendor", "GetDeviceModel_<i>", "GetXmlDesc_<i>" and
//   "SetProtInt" are called. The deployment commands reach these models
//   because the brand "Brevant" maps to the vendor "Vontral", and the model
//   names "Camera" and "Encoder" are the device classes they ask for.
// - A model is usable only when all 104 device entries are exported (under
//   the plain name, as here, for all models, or as <name>_<i> for model i
//   alone). They are generated below from TELVAR_DEVICE_SLOTS, so names,
//   argument words and result types are exactly what the library uses (a
//   code or number answers a Telvar::ArgWord); each entry calls
//   entry(Slot::<name>{}, arguments...), and the overloads of entry() are the
//   operations this device implements. Every other entry answers 0 (null,
//   false or nothing). SendCmd is generated too; device models never bind it.
// - The handle that "createDevice" returns comes back with every entry;
//   "Quit" is the last one and frees it.
// - The protocol callbacks handed over by "SetProtInt": a device borrows a
//   protocol plug-in's table with getProtocol, uses it only until it gives
//   that use back with releaseProtocol (see sample_protocol.cpp).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "telvar/DeviceEntries.h"
#include "telvar/PluginRecords.h"
#include "telvar/ProtocolStore.h"

using Telvar::ArgWord;
using Telvar::DevHandle;

namespace {

const char* const modelNames[] = {"Camera", "Encoder"};
constexpr std::uint8_t modelCount = 2;
const char* const streamProtocol = "SimStream";

// The stream entries agreed with sample_protocol.cpp.
using StreamCreateFn = void* (*)(const char* address, ArgWord port);
using StreamActionFn = int (*)(void* stream);
using StreamQuitFn = void (*)(void* stream);

// The upload-status callback of "SetFwUploadClbk": (context, status, user data).
using FwUploadClbk = int(TELVAR_CALLBACK*)(void* context, int status, void* userData);

// How long the simulated device takes to store a firmware chunk.
constexpr std::chrono::milliseconds chunkUploadTime{100};

// What "SetProtInt" handed over: the same three values for every model.
void* protocolContext = nullptr;
Telvar::GetProtocolClbk getProtocolFn = nullptr;
Telvar::ReleaseProtocolClbk releaseProtocolFn = nullptr;

// The passwords set through "ChangeDevicePwd", by device address. A device
// not listed yet accepts whatever credentials it is opened with.
std::mutex passwordsLock;
std::map<std::string, std::string> passwords;

// One opened device; a pointer to it is the device handle.
struct SimDevice {
    SimDevice(ArgWord id, const char* user, const char* password, ArgWord port,
              const char* address)
        : id(id), user(user), password(password), port(port), address(address) {}

    ArgWord id;
    std::string user;
    std::string password;
    ArgWord port;
    std::string address;
    Telvar::ProtInterfWrap* protocol = nullptr;  // borrowed from "createDevice" to "Quit"
    std::mutex lock;                             // over `stream` and the upload callback
    void* stream = nullptr;
    FwUploadClbk uploadClbk = nullptr;
    void* uploadUserData = nullptr;
    INetworkCamera* uploadContext = nullptr;
    std::thread upload;  // stores the last chunk and reports it; joined before the next and at "Quit"
};

SimDevice& deviceOf(DevHandle h) { return *static_cast<SimDevice*>(h); }

// Entries without an overload below: 0, a null text, false or nothing.
struct Unimplemented {
    template <typename T>
    operator T() const {
        return T();
    }
};
template <typename SlotTag, typename... Args>
Unimplemented entry(SlotTag, const Args&...) {
    return {};
}

// One tag type per slot, to pick an entry's overload.
namespace Slot {
#define SAMPLE_SLOT_TAG(name, def, result, params, args) struct name {};
TELVAR_DEVICE_SLOTS(SAMPLE_SLOT_TAG)
#undef SAMPLE_SLOT_TAG
}  // namespace Slot

DevHandle entry(Slot::createDevice, std::uint32_t id, const char* user, const char* password,
                ArgWord port, const char* address) {
    auto* device = new SimDevice(id, user, password, port, address);
    if (getProtocolFn != nullptr) device->protocol = getProtocolFn(protocolContext, streamProtocol);
    return device;
}

void entry(Slot::Quit, DevHandle h) {
    SimDevice* device = &deviceOf(h);
    if (device->upload.joinable()) device->upload.join();
    if (device->stream != nullptr)
        reinterpret_cast<StreamQuitFn>(device->protocol->PQuit)(device->stream);
    if (device->protocol != nullptr) releaseProtocolFn(protocolContext, streamProtocol);
    delete device;
}

ArgWord entry(Slot::GetId, DevHandle h) { return deviceOf(h).id; }
ArgWord entry(Slot::GetSigPort, DevHandle h) { return deviceOf(h).port; }
const char* entry(Slot::GetUser, DevHandle h) { return deviceOf(h).user.c_str(); }
const char* entry(Slot::GetPwd, DevHandle h) { return deviceOf(h).password.c_str(); }
const char* entry(Slot::GetIPAddr, DevHandle h) { return deviceOf(h).address.c_str(); }

ArgWord entry(Slot::ChangeDevicePwd, const char* newPassword, DevHandle h) {
    SimDevice& device = deviceOf(h);
    std::lock_guard<std::mutex> guard(passwordsLock);
    const auto known = passwords.find(device.address);
    if (known != passwords.end() && known->second != device.password)
        return Telvar::DevResult::WrongCredentials;
    // The device opened with the old password keeps it, as a real session would.
    passwords[device.address] = newPassword;
    std::printf("SimCamera %s: password changed\n", device.address.c_str());
    return Telvar::DevResult::Success;
}

// Opens the device's stream through the borrowed protocol, when its plug-in
// is loaded and offers the stream entries.
ArgWord entry(Slot::DeviceConnect, DevHandle h) {
    SimDevice& device = deviceOf(h);
    std::lock_guard<std::mutex> guard(device.lock);
    if (device.stream != nullptr) return Telvar::DevResult::Success;
    const Telvar::ProtInterfWrap* protocol = device.protocol;
    if (protocol == nullptr || protocol->PCreateProtocol == nullptr ||
        protocol->PConnect == nullptr || protocol->PQuit == nullptr)
        return Telvar::DevResult::NotConnected;
    void* stream = reinterpret_cast<StreamCreateFn>(protocol->PCreateProtocol)(
        device.address.c_str(), device.port);
    if (reinterpret_cast<StreamActionFn>(protocol->PConnect)(stream) != 0) {
        reinterpret_cast<StreamQuitFn>(protocol->PQuit)(stream);
        return Telvar::DevResult::CommunicationError;
    }
    device.stream = stream;
    return Telvar::DevResult::Success;
}

ArgWord entry(Slot::DeviceDisconnect, DevHandle h) {
    SimDevice& device = deviceOf(h);
    std::lock_guard<std::mutex> guard(device.lock);
    if (device.stream == nullptr) return Telvar::DevResult::NotConnected;
    reinterpret_cast<StreamQuitFn>(device.protocol->PQuit)(device.stream);
    device.stream = nullptr;
    return Telvar::DevResult::Success;
}

ArgWord entry(Slot::IsCamConnected, DevHandle h) {
    SimDevice& device = deviceOf(h);
    std::lock_guard<std::mutex> guard(device.lock);
    return device.stream != nullptr ? 1 : 0;
}

void entry(Slot::SetFwUploadClbk, ArgWord callback, ArgWord userData, INetworkCamera* dev,
           DevHandle h) {
    SimDevice& device = deviceOf(h);
    std::lock_guard<std::mutex> guard(device.lock);
    device.uploadClbk = reinterpret_cast<FwUploadClbk>(callback);
    device.uploadUserData = reinterpret_cast<void*>(userData);
    device.uploadContext = dev;
}

// Takes a chunk (data, size, file size, final flag, chunk number) and
// returns at once; the upload runs on a thread of the device's own, which
// reports the outcome when it is done, as a real device would. The data
// is valid only during this call.
ArgWord entry(Slot::FirmwareUpgrade, ArgWord, ArgWord size, ArgWord fileSize, ArgWord finalFlag,
              ArgWord number, DevHandle h) {
    SimDevice& device = deviceOf(h);
    std::lock_guard<std::mutex> guard(device.lock);
    if (device.upload.joinable()) device.upload.join();
    const FwUploadClbk callback = device.uploadClbk;
    void* const userData = device.uploadUserData;
    INetworkCamera* const context = device.uploadContext;
    const std::string address = device.address;
    device.upload = std::thread([=] {
        std::this_thread::sleep_for(chunkUploadTime);
        std::printf("SimCamera %s: firmware chunk %u stored (%u bytes of %u)%s\n",
                    address.c_str(), static_cast<unsigned>(number), static_cast<unsigned>(size),
                    static_cast<unsigned>(fileSize), finalFlag == 1 ? ", the last" : "");
        std::fflush(stdout);
        if (callback != nullptr) callback(context, 0, userData);
    });
    return Telvar::DevResult::Success;
}

}  // namespace

extern "C" {

int getEngineVersion() { return 22; }

void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    *type = 20;
    *count = modelCount;
}

void GetDeviceVendor(char* buffer, std::int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "Vontral");
}

void GetDeviceModel_0(char* buffer, std::int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", modelNames[0]);
}
void GetDeviceModel_1(char* buffer, std::int32_t size) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", modelNames[1]);
}

// Two description values the library hands on to the host uninterpreted;
// they arrive as 0, and these models have none to give.
void GetXmlDesc_0(std::uint32_t*, std::uint32_t*) {}
void GetXmlDesc_1(std::uint32_t*, std::uint32_t*) {}

void SetProtInt(void* context, Telvar::GetProtocolClbk get, Telvar::ReleaseProtocolClbk release) {
    protocolContext = context;
    getProtocolFn = get;
    releaseProtocolFn = release;
}

#define SAMPLE_STRIP_PARENS(...) __VA_ARGS__
#define SAMPLE_DEVICE_ENTRY(name, def, result, params, args) \
    result name params { return static_cast<result>(entry(Slot::name{}, SAMPLE_STRIP_PARENS args)); }
TELVAR_DEVICE_SLOTS(SAMPLE_DEVICE_ENTRY)
#undef SAMPLE_DEVICE_ENTRY

}  // extern "C"
