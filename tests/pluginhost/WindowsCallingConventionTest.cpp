// 32-bit Windows only: the library's callbacks remove their own arguments
// (stdcall), while plug-in entries leave them to the caller (cdecl), as hosts
// and plug-ins built with other compilers expect.
#if defined(_WIN32) && defined(__i386__)

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PluginFolder.h"
#include "deployment/DeploymentContext.h"
#include "deployment/UpgradeSession.h"
#include "platform/platform.h"
#include "telvar/DeviceEntries.h"
#include "telvar/MediaTypes.h"
#include "telvar/PluginRecords.h"
#include "telvar/ProtocolStore.h"

namespace {

using testsupport::ManagerTest;
using testsupport::PluginFolder;
using testsupport::pluginFile;

// Whether a function pointer type leaves its arguments to the caller.
template <typename Fn>
struct Convention;
template <typename R, typename... A>
struct Convention<R (*)(A...)> {
    static constexpr bool callerCleans = true;
};
template <typename R, typename... A>
struct Convention<R(__attribute__((stdcall)) *)(A...)> {
    static constexpr bool callerCleans = false;
};

static_assert(!Convention<Telvar::DiscoveryResultClbk>::callerCleans);
static_assert(!Convention<Telvar::FwUploadClbk>::callerCleans);
static_assert(!Convention<Telvar::GetProtocolClbk>::callerCleans);
static_assert(!Convention<Telvar::ReleaseProtocolClbk>::callerCleans);
static_assert(!Convention<Telvar::VideoClbk>::callerCleans);
static_assert(!Convention<Telvar::AudioClbk>::callerCleans);
static_assert(!Convention<Telvar::MetaDataClbk>::callerCleans);
static_assert(!Convention<Telvar::ImportVideoClbk>::callerCleans);
static_assert(!Convention<Telvar::ImportAudioClbk>::callerCleans);
static_assert(!Convention<Telvar::ImportMetaDataClbk>::callerCleans);

#define TELVAR_CHECK_SLOT(name, def, result, params, args) \
    static_assert(Convention<Telvar::DeviceEntry::name>::callerCleans, #name " is cdecl");
TELVAR_DEVICE_SLOTS(TELVAR_CHECK_SLOT)
#undef TELVAR_CHECK_SLOT

// Pushes the words (the first one last, so it lies lowest), calls `fn` and
// answers how many bytes of them the called function left on the stack.
std::uint32_t bytesLeftByCall(const void* fn, const std::vector<std::uint32_t>& words) {
    std::uint32_t left;
    std::uint32_t count = static_cast<std::uint32_t>(words.size());
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "1:\n\t"
        "pushl -4(%[words],%%ecx,4)\n\t"
        "loop 1b\n\t"
        "call *%[fn]\n\t"
        "subl %%esp, %%esi\n\t"
        "addl %%esi, %%esp\n\t"
        : "=&S"(left), "+c"(count)
        : [fn] "b"(fn), [words] "D"(words.data())
        : "eax", "edx", "memory", "cc");
    return left;
}

template <typename Fn>
const void* address(Fn fn) {
    return reinterpret_cast<const void*>(fn);
}

struct CallCase {
    const char* name;
    const void* function;
    std::vector<std::uint32_t> words;
};

class WindowsCallingConvention : public ManagerTest {};

TEST_F(WindowsCallingConvention, LibraryCallbacksRemoveTheirArguments) {
    // Arguments the callbacks answer without touching anything.
    const std::uint64_t unknownSession = 0;  // a session number cell, as the library hands out
    const CallCase cases[] = {
        {"getProtocol", address(&Telvar::getProtocol), {0, 0}},
        {"releaseProtocol", address(&Telvar::releaseProtocol), {0, 0}},
        {"onDiscoveryResult", address(&Telvar::DeploymentContext::onDiscoveryResult), {0, 0, 0, 0}},
        {"onFwUploadStatus", address(&Telvar::onFwUploadStatus),
         {0, 0, reinterpret_cast<std::uint32_t>(&unknownSession)}},
    };
    testing::internal::CaptureStdout();  // the unknown session's line
    for (const CallCase& c : cases) EXPECT_EQ(bytesLeftByCall(c.function, c.words), 0u) << c.name;
    testing::internal::GetCapturedStdout();
}

TEST_F(WindowsCallingConvention, PluginEntriesLeaveTheirArgumentsToTheCaller) {
    PluginFolder folder{"dev_basic"};
    const std::string path = folder.path(pluginFile("dev_basic"));
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));

    std::uint8_t kind = 0, count = 0;
    char vendor[64] = {};
    const std::uint32_t kindWord = reinterpret_cast<std::uint32_t>(&kind);
    const std::uint32_t countWord = reinterpret_cast<std::uint32_t>(&count);
    const CallCase cases[] = {
        {"registerPlugin", testsupport::pluginSymbol(path, "registerPlugin"), {kindWord, countWord}},
        {"GetDeviceVendor", testsupport::pluginSymbol(path, "GetDeviceVendor"),
         {reinterpret_cast<std::uint32_t>(vendor), sizeof vendor}},
    };
    for (const CallCase& c : cases) {
        ASSERT_NE(c.function, nullptr) << c.name;
        EXPECT_EQ(bytesLeftByCall(c.function, c.words), 4 * c.words.size()) << c.name;
    }
}

}  // namespace

#endif
