// The record of calls a test plug-in received, read by the tests through the
// plug-in's exported "testCallLog".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#  define TEST_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace testplugin {

struct CallRecord {
    std::string name;
    std::vector<std::uintptr_t> words;
};

class CallLog {
public:
    void add(CallRecord record) {
        std::lock_guard<std::mutex> guard(mutex);
        calls.push_back(std::move(record));
    }
    std::vector<CallRecord> snapshot() const {
        std::lock_guard<std::mutex> guard(mutex);
        return calls;
    }
    std::vector<std::string> names() const {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> result;
        for (const CallRecord& call : calls) result.push_back(call.name);
        return result;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        calls.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<CallRecord> calls;
};

// One argument as the word the plug-in received; a shared pointer is recorded
// as its use count during the call.
template <typename T>
std::uintptr_t toWord(const T& value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(value);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<std::uintptr_t>(value);
    else
        return static_cast<std::uintptr_t>(value.use_count());
}

template <typename... A>
CallRecord record(const char* name, const A&... args) {
    return CallRecord{name, {toWord(args)...}};
}

using CallLogFn = CallLog* (*)();

}  // namespace testplugin
