// Test device and text-stream plug-in: exports every device entry (or the
// text-stream entries) and records each call. Variants are made with
// definitions:
//   TEST_KIND, TEST_ENGINE_VERSION, TEST_MODEL_COUNT, TEST_VENDOR, TEST_MODEL_PREFIX
//   TEST_TEXTSTREAM          a text-stream plug-in (built with the text-stream
//                            entry names put in place of the device ones)
//   TEST_NO_REGISTER         no "registerPlugin"
//   TEST_NO_SETPROTINT       no "SetProtInt"
//   TEST_NO_XMLDESC_1        no "GetXmlDesc_1"
//   TEST_THROW_AT_MODEL=<i>  "GetDeviceModel_<i>" throws
//   TEST_HOLD_MODEL_1        "GetDeviceModel_1" waits (up to 5 s) until a device
//                            was created, so that loading is caught between models
//   TEST_RELEASE_AT_UNLOAD   a static destructor runs the test's unload hook, then
//                            gives back the "TestProtocol" use it holds
//   TEST_EXTRA_GETID_1, TEST_EXTRA_CREATEDEVICE_0  per-model overrides
//   TEST_MODEL_NAMES="A","B"  the model texts, one per index
//   TEST_DEVICE_OBJECT_HOOKS  entries that keep their text arguments and fill
//                            reply buffers (see the end of this file)
//   -D<Entry>=<OtherName>    exports that entry under another name (a missing
//                            entry, or one exported for one model only)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "CallLog.h"
#include "telvar/DeviceEntries.h"
#include "telvar/ProtocolStore.h"

#ifndef TEST_KIND
#  ifdef TEST_TEXTSTREAM
#    define TEST_KIND 40
#  else
#    define TEST_KIND 20
#  endif
#endif
#ifndef TEST_ENGINE_VERSION
#  define TEST_ENGINE_VERSION 22
#endif
#ifndef TEST_MODEL_COUNT
#  define TEST_MODEL_COUNT 1
#endif
#ifndef TEST_VENDOR
#  define TEST_VENDOR "TestVendor"
#endif
#ifndef TEST_MODEL_PREFIX
#  define TEST_MODEL_PREFIX "Model"
#endif

namespace {

testplugin::CallLog callLog;
std::map<std::string, std::uintptr_t> results;
std::mutex resultsLock;

std::uintptr_t resultFor(const char* name, std::uintptr_t fallback) {
    std::lock_guard<std::mutex> guard(resultsLock);
    const auto found = results.find(name);
    return found == results.end() ? fallback : found->second;
}

// The entry that throws when called, set by testThrowFrom; under resultsLock.
std::string throwingEntry;

void throwIfAsked(const char* name) {
    std::lock_guard<std::mutex> guard(resultsLock);
    if (throwingEntry == name) throw std::runtime_error(std::string(name) + " failed");
}

template <typename R>
R answer(const char* name) {
    throwIfAsked(name);
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, bool>) {
        return resultFor(name, 0) != 0;
    } else if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(resultFor(name, 0));
    } else {
        return static_cast<R>(resultFor(name, 0));
    }
}

void throwAtModel(int index) {
#ifdef TEST_THROW_AT_MODEL
    if (index == TEST_THROW_AT_MODEL) throw std::runtime_error("registration failed");
#else
    (void)index;
#endif
}

void holdModel(int index) {
#ifdef TEST_HOLD_MODEL_1
    if (index != 1) return;
    const auto created = [] {
        for (const std::string& name : callLog.names())
            if (name == "createDevice") return true;
        return false;
    };
    for (int wait = 0; wait < 500 && !created(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
#else
    (void)index;
#endif
}

#ifdef TEST_MODEL_NAMES
const char* const modelNames[3] = {TEST_MODEL_NAMES};
#endif

void writeModelText(char* buffer, std::int32_t size, int index) {
#ifdef TEST_MODEL_NAMES
    const char* name = modelNames[index];
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", name != nullptr ? name : "");
#else
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s%d", TEST_MODEL_PREFIX, index);
#endif
}

}  // namespace

TEST_PLUGIN_EXPORT testplugin::CallLog* testCallLog() { return &callLog; }

// Sets what an entry answers (a value, or a pointer passed as a word).
TEST_PLUGIN_EXPORT void testSetResult(const char* name, std::uintptr_t value) {
    std::lock_guard<std::mutex> guard(resultsLock);
    results[name] = value;
}

// Makes the entry of that name throw from its next call on (after recording it).
TEST_PLUGIN_EXPORT void testThrowFrom(const char* name) {
    std::lock_guard<std::mutex> guard(resultsLock);
    throwingEntry = name;
}

TEST_PLUGIN_EXPORT int getEngineVersion() { return TEST_ENGINE_VERSION; }

#ifndef TEST_NO_REGISTER
TEST_PLUGIN_EXPORT void registerPlugin(std::uint8_t* type, std::uint8_t* count) {
    callLog.add(testplugin::record("registerPlugin"));
    *type = TEST_KIND;
    *count = TEST_MODEL_COUNT;
}
#endif

TEST_PLUGIN_EXPORT void GetDeviceVendor(char* buffer, std::int32_t size) {
    callLog.add(testplugin::record("GetDeviceVendor", size));
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", TEST_VENDOR);
}

#define TEST_MODEL_ENTRIES(index)                                                        \
    TEST_PLUGIN_EXPORT void GetDeviceModel_##index(char* buffer, std::int32_t size) {    \
        callLog.add(testplugin::record("GetDeviceModel_" #index, size));                 \
        throwAtModel(index);                                                             \
        holdModel(index);                                                                \
        writeModelText(buffer, size, index);                                             \
    }
#define TEST_XMLDESC_ENTRY(index)                                                        \
    TEST_PLUGIN_EXPORT void GetXmlDesc_##index(std::uint32_t* first, std::uint32_t* second) { \
        callLog.add(testplugin::record("GetXmlDesc_" #index, *first, *second));          \
        *first = 100 + index;                                                            \
        *second = 200 + index;                                                           \
    }
TEST_MODEL_ENTRIES(0)
TEST_MODEL_ENTRIES(1)
TEST_MODEL_ENTRIES(2)
TEST_XMLDESC_ENTRY(0)
#ifndef TEST_NO_XMLDESC_1
TEST_XMLDESC_ENTRY(1)
#endif
TEST_XMLDESC_ENTRY(2)

// The protocol callbacks handed over by "SetProtInt", for tests that act as
// a device plug-in using protocols.
namespace {
void* protocolContext = nullptr;
Telvar::GetProtocolClbk getProtocolFn = nullptr;
Telvar::ReleaseProtocolClbk releaseProtocolFn = nullptr;
}  // namespace

#if !defined(TEST_NO_SETPROTINT) && !defined(TEST_TEXTSTREAM)
TEST_PLUGIN_EXPORT void SetProtInt(void* context, Telvar::GetProtocolClbk get,
                                   Telvar::ReleaseProtocolClbk release) {
    callLog.add(testplugin::record("SetProtInt", context, get, release));
    protocolContext = context;
    getProtocolFn = get;
    releaseProtocolFn = release;
}
#endif

TEST_PLUGIN_EXPORT Telvar::ProtInterfWrap* testGetProtocol(const char* name) {
    return getProtocolFn != nullptr ? getProtocolFn(protocolContext, name) : nullptr;
}
TEST_PLUGIN_EXPORT void testReleaseProtocol(const char* name) {
    if (releaseProtocolFn != nullptr) releaseProtocolFn(protocolContext, name);
}

#ifdef TEST_RELEASE_AT_UNLOAD
// A plug-in that cleans up in a static destructor: it runs while the system
// loader unloads the library, inside the loader's own lock.
namespace {
void (*unloadHook)(void*) = nullptr;
void* unloadHookContext = nullptr;

struct ReleaseAtUnload {
    ~ReleaseAtUnload() {
        if (unloadHook != nullptr) unloadHook(unloadHookContext);
        testReleaseProtocol("TestProtocol");
    }
} releaseAtUnload;
}  // namespace

TEST_PLUGIN_EXPORT void testSetUnloadHook(void (*hook)(void*), void* context) {
    unloadHook = hook;
    unloadHookContext = context;
}
#endif

#define TEST_STRIP_PARENS(...) __VA_ARGS__
#define TEST_STRINGIFY(x) #x
#define TEST_NAME_TEXT(x) TEST_STRINGIFY(x)

// One recording entry per slot. `name` is expanded first, so an entry renamed
// on the command line records and exports its new name.
#define TEST_DEFINE_ENTRY(name, def, result, params, args)              \
    TEST_PLUGIN_EXPORT result name params {                             \
        callLog.add(testplugin::record(TEST_NAME_TEXT(name), TEST_STRIP_PARENS args)); \
        return answer<result>(TEST_NAME_TEXT(name));                    \
    }
TELVAR_DEVICE_SLOTS(TEST_DEFINE_ENTRY)

#ifdef TEST_EXTRA_GETID_1
TEST_PLUGIN_EXPORT Telvar::ArgWord GetId_1(Telvar::DevHandle h) {
    callLog.add(testplugin::record("GetId_1", h));
    return answer<Telvar::ArgWord>("GetId_1");
}
#endif
#ifdef TEST_EXTRA_CREATEDEVICE_0
TEST_PLUGIN_EXPORT Telvar::DevHandle createDevice_0(std::uint32_t id, const char* user,
                                                    const char* password, Telvar::ArgWord port,
                                                    const char* address) {
    callLog.add(testplugin::record("createDevice_0", id, user, password, port, address));
    return answer<Telvar::DevHandle>("createDevice_0");
}
#endif

#ifdef TEST_DEVICE_OBJECT_HOOKS
// Entries whose text arguments live only during the call, and the ones that
// get reply buffers. The variant renames the generated entries of these names
// out of the way (-DcreateDevice=createDevice_generated and so on).
#undef createDevice
#undef SetSecurityOpt
#undef GetVideoChannelName
#undef GetDeviceInformation
#undef SendJSON_Kalpuri
#undef GetConfig_Kalpuri

namespace {
std::mutex hooksLock;
std::map<std::string, std::vector<std::string>> textArguments;
std::string replyText;

void keepTexts(const char* entry, std::initializer_list<const char*> texts) {
    std::lock_guard<std::mutex> guard(hooksLock);
    std::vector<std::string>& kept = textArguments[entry];
    kept.clear();
    for (const char* text : texts) kept.emplace_back(text != nullptr ? text : "(null)");
}

// Writes `prefix` and the reply text into a buffer of `size` bytes, with a NUL
// only when it fits, as a careless plug-in might.
void fillReply(char* buffer, std::size_t size, const std::string& prefix) {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(hooksLock);
        if (replyText.empty()) return;
        text = prefix + replyText;
    }
    const std::size_t length = text.size() < size ? text.size() : size;
    std::memcpy(buffer, text.data(), length);
    if (length < size) buffer[length] = '\0';
}
}  // namespace

// The text arguments of the last call of an entry, or null.
TEST_PLUGIN_EXPORT const char* testTextArgument(const char* entry, std::size_t index) {
    std::lock_guard<std::mutex> guard(hooksLock);
    const auto found = textArguments.find(entry);
    if (found == textArguments.end() || index >= found->second.size()) return nullptr;
    return found->second[index].c_str();
}

// What the reply-buffer entries write (buffer n of GetDeviceInformation
// gets n in front); empty writes nothing.
TEST_PLUGIN_EXPORT void testSetReplyText(const char* text) {
    std::lock_guard<std::mutex> guard(hooksLock);
    replyText = text;
}

TEST_PLUGIN_EXPORT Telvar::DevHandle createDevice(std::uint32_t id, const char* user,
                                                  const char* password, Telvar::ArgWord port,
                                                  const char* address) {
    callLog.add(testplugin::record("createDevice", id, user, password, port, address));
    keepTexts("createDevice", {user, password, address});
    if (resultFor("createDevice.throw", 0) != 0) throw std::runtime_error("createDevice failed");
    return answer<Telvar::DevHandle>("createDevice");
}

TEST_PLUGIN_EXPORT Telvar::ArgWord SetSecurityOpt(Telvar::DevHandle h, Telvar::ArgWord a1,
                                                  const char* a2, Telvar::ArgWord a3) {
    callLog.add(testplugin::record("SetSecurityOpt", h, a1, a2, a3));
    keepTexts("SetSecurityOpt", {a2});
    return answer<Telvar::ArgWord>("SetSecurityOpt");
}

TEST_PLUGIN_EXPORT Telvar::ArgWord GetVideoChannelName(char* name, Telvar::DevHandle h) {
    callLog.add(testplugin::record("GetVideoChannelName", name, h));
    fillReply(name, 256, "");
    return answer<Telvar::ArgWord>("GetVideoChannelName");
}

TEST_PLUGIN_EXPORT Telvar::ArgWord GetDeviceInformation(char* b1, char* b2, char* b3, char* b4,
                                                        char* b5, Telvar::DevHandle h) {
    callLog.add(testplugin::record("GetDeviceInformation", b1, b2, b3, b4, b5, h));
    fillReply(b1, 100, "1");
    fillReply(b2, 100, "2");
    fillReply(b3, 100, "3");
    fillReply(b4, 100, "4");
    fillReply(b5, 2048, "5");
    return answer<Telvar::ArgWord>("GetDeviceInformation");
}

TEST_PLUGIN_EXPORT Telvar::ArgWord SendJSON_Kalpuri(const char* request, char* reply,
                                                    std::int32_t size, Telvar::DevHandle h) {
    callLog.add(testplugin::record("SendJSON_Kalpuri", request, reply, size, h));
    keepTexts("SendJSON_Kalpuri", {request});
    fillReply(reply, static_cast<std::size_t>(size), "");
    return answer<Telvar::ArgWord>("SendJSON_Kalpuri");
}

TEST_PLUGIN_EXPORT Telvar::ArgWord GetConfig_Kalpuri(char* reply, std::int32_t size,
                                                     Telvar::DevHandle h) {
    callLog.add(testplugin::record("GetConfig_Kalpuri", reply, size, h));
    fillReply(reply, static_cast<std::size_t>(size), "");
    return answer<Telvar::ArgWord>("GetConfig_Kalpuri");
}
#endif
