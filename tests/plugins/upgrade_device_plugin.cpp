// The firmware-upgrade entries of the upgrade test plug-in: devices that keep
// what they were opened with, take chunks and report each one's outcome as
// the test planned it. Linked with device_plugin.cpp, whose generated entries
// of these names the variant renames out of the way.
#undef createDevice
#undef Quit
#undef GetIPAddr
#undef GetUser
#undef GetPwd
#undef SetFwUploadClbk
#undef FirmwareUpgrade

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CallLog.h"
#include "telvar/DeviceEntries.h"
#include "telvar/PluginRecords.h"
#include "upgrade_device_plugin.h"

namespace {

using upgradetest::ChunkRecord;
using upgradetest::DeviceRecord;

struct Device {
    DeviceRecord record;
    std::list<Device>::iterator self;
    Telvar::FwUploadClbk callback = nullptr;
    void* userData = nullptr;
    bool quit = false;
#ifdef TEST_DEVICE_LOCK
    // The device's own lock: its getters take it, and its reports are made
    // holding it, from the first wait for a release to the callback's return.
    std::mutex lock;
#endif
};

struct Plan {
    int status;
    int mode;
    int reports;
};

template <std::size_t N>
void copyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text != nullptr ? text : "");
}

// The last records of a kind, numbered from the first ever kept, so that a
// long fuzz run holds a bounded number.
template <typename Record>
class RecentRecords {
public:
    Record& add() {
        if (kept.size() == limit) {
            kept.pop_front();
            ++dropped;
        }
        return kept.emplace_back();
    }
    bool at(int index, Record* out) const {
        if (index < 0 || static_cast<std::size_t>(index) < dropped) return false;
        const std::size_t at = static_cast<std::size_t>(index) - dropped;
        if (at >= kept.size()) return false;
        *out = kept[at];
        return true;
    }

private:
    static constexpr std::size_t limit = 1024;
    std::deque<Record> kept;
    std::size_t dropped = 0;
};

// The threads on which the plug-in is reporting now: a device call from
// inside a report is one that a plug-in holding its own lock across the
// report would deadlock on. A list rather than a thread_local flag, so that
// the plug-in leaves no per-thread storage behind when it is unloaded.
std::mutex reportersLock;
std::vector<std::thread::id> reporters;

bool reporting() {
    std::lock_guard<std::mutex> guard(reportersLock);
    return std::find(reporters.begin(), reporters.end(), std::this_thread::get_id()) !=
           reporters.end();
}

void deliver(Telvar::FwUploadClbk callback, int status, void* userData) {
    {
        std::lock_guard<std::mutex> guard(reportersLock);
        reporters.push_back(std::this_thread::get_id());
    }
    callback(nullptr, status, userData);
    std::lock_guard<std::mutex> guard(reportersLock);
    reporters.erase(std::find(reporters.begin(), reporters.end(), std::this_thread::get_id()));
}

// How an unplanned chunk is reported. The fuzz target's variant reports
// inline: a thread per chunk would cost a long run the sanitizer's record of
// every thread ever started.
#ifdef TEST_REPORT_INLINE
constexpr upgradetest::ReportMode unplannedMode = upgradetest::ReportInline;
#else
constexpr upgradetest::ReportMode unplannedMode = upgradetest::ReportAtOnce;
#endif

// A quit device stays for a while, so that a late report or a wrong call after
// "Quit" still finds it; only the latest quit ones are kept, so that a long
// fuzz run stays bounded (a call to an older one is a use after free).
class Upgrades {
public:
    // A plug-in may report from a static destructor as it is unloaded. The
    // report comes on the unloading thread itself, and no thread is waited
    // for: on Windows the loader's lock is held meanwhile, and a thread needs
    // it to end. The tests join the report threads before the plug-in goes;
    // one still running is let go and named in the output.
    ~Upgrades() {
        if (!reporters.empty()) {
            std::printf("upgrade plug-in unloaded with %zu report threads\n", reporters.size());
            std::fflush(stdout);
            for (Reporter& reporter : reporters) reporter.thread.detach();
        }
        if (unloadReport < 0) return;
        for (const std::list<Device>* kept : {&openDevices, &quitDevices}) {
            for (const Device& device : *kept) {
                if (device.callback != nullptr)
                    deliver(device.callback, unloadReport, device.userData);
            }
        }
        std::printf("upgrade plug-in unloaded after %d quits\n", quits);
        std::fflush(stdout);
    }

    Device* open(int model, std::uint32_t id, const char* user, const char* password,
                 Telvar::ArgWord port, const char* address) {
        std::lock_guard<std::mutex> guard(lock);
        Device& device = openDevices.emplace_back();
        device.self = std::prev(openDevices.end());
        device.record.model = model;
        device.record.id = id;
        copyText(device.record.user, user);
        copyText(device.record.password, password);
        device.record.port = port;
        copyText(device.record.address, address);
        records.add() = device.record;
        return &device;
    }

    // Counts a call that reached a quit device.
    Device& use(Telvar::DevHandle handle) {
        auto* device = static_cast<Device*>(handle);
        std::lock_guard<std::mutex> guard(lock);
        if (device->quit) ++callsAfterQuit;
        if (reporting()) ++callsFromReports;
        return *device;
    }

    void setCallback(Telvar::DevHandle handle, Telvar::ArgWord callback, Telvar::ArgWord userData) {
        Device& device = use(handle);
        std::lock_guard<std::mutex> guard(lock);
        if (keepFirstCallback && device.callback != nullptr) return;
        device.callback = reinterpret_cast<Telvar::FwUploadClbk>(callback);
        device.userData = reinterpret_cast<void*>(userData);
    }

    void quit(Telvar::DevHandle handle) {
        Device& device = use(handle);
        Telvar::FwUploadClbk callback;
        void* userData;
        int status;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!device.quit) {
                quitDevices.splice(quitDevices.end(), openDevices, device.self);
                if (quitDevices.size() > keptQuitDevices) quitDevices.pop_front();
            }
            device.quit = true;
            ++quits;
            callback = device.callback;
            userData = device.userData;
            status = quitReport;
        }
        if (status >= 0 && callback != nullptr) deliver(callback, status, userData);
    }

    void chunk(Telvar::DevHandle handle, const std::uint8_t* data, Telvar::ArgWord size,
               Telvar::ArgWord fileSize, Telvar::ArgWord finalFlag, Telvar::ArgWord number) {
        Device& device = use(handle);
        joinFinished();
        Plan plan{0, unplannedMode, 1};
        Telvar::FwUploadClbk callback;
        void* userData;
        {
            std::lock_guard<std::mutex> guard(lock);
            ChunkRecord& record = chunks.add();
            record.deviceId = device.record.id;
            // The length as the command's int: one the library should have
            // refused (negative) or a null payload copies nothing.
            const auto length = static_cast<std::int32_t>(size);
            const std::size_t kept =
                data != nullptr && length > 0
                    ? std::min<std::size_t>(static_cast<std::size_t>(length), sizeof record.data - 1)
                    : 0;
            if (kept != 0) std::memcpy(record.data, data, kept);
            record.data[kept] = '\0';
            record.size = size;
            record.fileSize = fileSize;
            record.finalFlag = finalFlag;
            record.chunkNumber = number;
            if (!plans.empty()) {
                plan = plans.front();
                plans.pop_front();
            }
            callback = device.callback;
            userData = device.userData;
        }
        if (plan.mode == upgradetest::ThrowWhenReleased) awaitRelease();
        if (plan.mode == upgradetest::ThrowInstead || plan.mode == upgradetest::ThrowWhenReleased)
            throw std::runtime_error("the device refused the chunk");
        if (callback == nullptr) return;
#ifdef TEST_DEVICE_LOCK
        std::mutex* const deviceLock = &device.lock;
#else
        std::mutex* const deviceLock = nullptr;
#endif
        auto report = [this, plan, callback, userData, deviceLock] {
            std::unique_lock<std::mutex> guarded;
            if (deviceLock != nullptr) guarded = std::unique_lock<std::mutex>(*deviceLock);
            if (plan.mode == upgradetest::ReportWhenReleased) awaitRelease();
            deliver(callback, plan.status, userData);
            countReport();
            for (int i = 1; i < plan.reports; ++i) {
                awaitRelease();
                deliver(callback, plan.status, userData);
                countReport();
            }
        };
        if (plan.mode == upgradetest::ReportInline) {
            report();
            return;
        }
        // The thread marks its entry finished as its last step under the
        // lock, which is held here until the entry owns the thread.
        std::lock_guard<std::mutex> guard(lock);
        Reporter& reporter = reporters.emplace_back();
        reporter.thread = std::thread([this, report, &reporter] {
            report();
            std::lock_guard<std::mutex> done(lock);
            reporter.finished = true;
        });
    }

    // The first device given a callback reports on the caller's thread.
    void reportNow(int status) {
        Telvar::FwUploadClbk callback = nullptr;
        void* userData = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const std::list<Device>* kept : {&quitDevices, &openDevices}) {
                for (const Device& device : *kept) {
                    if (callback == nullptr && device.callback != nullptr) {
                        callback = device.callback;
                        userData = device.userData;
                    }
                }
            }
        }
        if (callback != nullptr) deliver(callback, status, userData);
    }

    void planNext(int status, int mode, int reports) {
        std::lock_guard<std::mutex> guard(lock);
        plans.push_back({status, mode, reports});
    }

    void reportOnQuit(int status) {
        std::lock_guard<std::mutex> guard(lock);
        quitReport = status;
    }

    void reportOnUnload(int status) {
        std::lock_guard<std::mutex> guard(lock);
        unloadReport = status;
    }

    void keepFirst(bool keep) {
        std::lock_guard<std::mutex> guard(lock);
        keepFirstCallback = keep;
    }

    bool awaitReported(int count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return reported >= count; });
    }

    bool awaitHeld(int count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return held >= count; });
    }

    void release(int count) {
        std::lock_guard<std::mutex> guard(lock);
        released += count;
        changed.notify_all();
    }

    // Held reports go at once while the threads are joined.
    void join() {
        std::list<Reporter> running;
        {
            std::lock_guard<std::mutex> guard(lock);
            joining = true;
            changed.notify_all();
            running.swap(reporters);
        }
        for (Reporter& reporter : running) reporter.thread.join();
        std::lock_guard<std::mutex> guard(lock);
        joining = false;
        // The reports let go by the join used no release.
        released = std::max(released, waits);
    }

    int device(int index, DeviceRecord* out) {
        std::lock_guard<std::mutex> guard(lock);
        return records.at(index, out) ? 1 : 0;
    }
    int chunkAt(int index, ChunkRecord* out) {
        std::lock_guard<std::mutex> guard(lock);
        return chunks.at(index, out) ? 1 : 0;
    }
    int quitCount() {
        std::lock_guard<std::mutex> guard(lock);
        return quits;
    }
    int misuseCount() {
        std::lock_guard<std::mutex> guard(lock);
        return callsAfterQuit;
    }
    int reentryCount() {
        std::lock_guard<std::mutex> guard(lock);
        return callsFromReports;
    }

private:
    struct Reporter {
        std::thread thread;
        bool finished = false;
    };

    // Joins the report threads that are done, so that a run of many chunks
    // keeps no thread (and its stack) per report.
    void joinFinished() {
        std::list<Reporter> finished;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto at = reporters.begin(); at != reporters.end();) {
                const auto next = std::next(at);
                if (at->finished) finished.splice(finished.end(), reporters, at);
                at = next;
            }
        }
        for (Reporter& reporter : finished) reporter.thread.join();
    }

    // Held reports go in the order they began to wait; a release that comes
    // first lets the next wait pass at once.
    void awaitRelease() {
        std::unique_lock<std::mutex> guard(lock);
        const long turn = waits++;
        ++held;
        changed.notify_all();
        changed.wait(guard, [&] { return released > turn || joining; });
        --held;
    }

    void countReport() {
        std::lock_guard<std::mutex> guard(lock);
        ++reported;
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    static constexpr std::size_t keptQuitDevices = 256;
    std::list<Device> openDevices;
    std::list<Device> quitDevices;
    RecentRecords<DeviceRecord> records;
    RecentRecords<ChunkRecord> chunks;
    std::deque<Plan> plans;
    std::list<Reporter> reporters;
    int quitReport = -1;
    int held = 0;
    long waits = 0;
    long released = 0;
    int reported = 0;  // by the report threads and inline, each once the callback returned
    bool keepFirstCallback = false;
    int quits = 0;
    int callsAfterQuit = 0;
    int callsFromReports = 0;
    int unloadReport = -1;
    bool joining = false;
};

Upgrades upgrades;

// The device, with its own lock held in the variant that has one. A getter
// that finds the lock held by a report waiting for its release lets that
// report go on: a caller that waits here while holding a lock the report
// needs then deadlocks at once, rather than only while the test holds it.
struct GuardedDevice {
    explicit GuardedDevice(Telvar::DevHandle handle) : device(upgrades.use(handle)) {
#ifdef TEST_DEVICE_LOCK
        guard = std::unique_lock<std::mutex>(device.lock, std::try_to_lock);
        if (!guard.owns_lock()) {
            upgrades.release(1);
            guard.lock();
        }
#endif
    }
    Device& device;
#ifdef TEST_DEVICE_LOCK
    std::unique_lock<std::mutex> guard;
#endif
};

}  // namespace

TEST_PLUGIN_EXPORT Telvar::DevHandle createDevice(std::uint32_t id, const char* user,
                                                  const char* password, Telvar::ArgWord port,
                                                  const char* address) {
    return upgrades.open(0, id, user, password, port, address);
}
// Model 1's own entry, so that a test sees which model a device was made of.
TEST_PLUGIN_EXPORT Telvar::DevHandle createDevice_1(std::uint32_t id, const char* user,
                                                    const char* password, Telvar::ArgWord port,
                                                    const char* address) {
    return upgrades.open(1, id, user, password, port, address);
}

TEST_PLUGIN_EXPORT void Quit(Telvar::DevHandle h) { upgrades.quit(h); }

TEST_PLUGIN_EXPORT const char* GetIPAddr(Telvar::DevHandle h) {
    return GuardedDevice(h).device.record.address;
}
TEST_PLUGIN_EXPORT const char* GetUser(Telvar::DevHandle h) {
    return GuardedDevice(h).device.record.user;
}
TEST_PLUGIN_EXPORT const char* GetPwd(Telvar::DevHandle h) {
    return GuardedDevice(h).device.record.password;
}

TEST_PLUGIN_EXPORT void SetFwUploadClbk(Telvar::ArgWord callback, Telvar::ArgWord userData,
                                        INetworkCamera*, Telvar::DevHandle h) {
    upgrades.setCallback(h, callback, userData);
}

TEST_PLUGIN_EXPORT Telvar::ArgWord FirmwareUpgrade(Telvar::ArgWord data, Telvar::ArgWord size,
                                                   Telvar::ArgWord fileSize,
                                                   Telvar::ArgWord finalFlag,
                                                   Telvar::ArgWord number, Telvar::DevHandle h) {
    upgrades.chunk(h, reinterpret_cast<const std::uint8_t*>(data), size, fileSize, finalFlag,
                   number);
    return 0;
}

TEST_PLUGIN_EXPORT void testUpgradePlan(int status, int mode, int reports) {
    upgrades.planNext(status, mode, reports);
}
TEST_PLUGIN_EXPORT void testUpgradeReportOnQuit(int status) { upgrades.reportOnQuit(status); }
TEST_PLUGIN_EXPORT int testUpgradeAwaitHeld(int count) { return upgrades.awaitHeld(count) ? 1 : 0; }
TEST_PLUGIN_EXPORT void testUpgradeRelease(int count) { upgrades.release(count); }
TEST_PLUGIN_EXPORT void testUpgradeJoin() { upgrades.join(); }
TEST_PLUGIN_EXPORT int testUpgradeDevice(int index, DeviceRecord* out) {
    return upgrades.device(index, out);
}
TEST_PLUGIN_EXPORT int testUpgradeChunk(int index, ChunkRecord* out) {
    return upgrades.chunkAt(index, out);
}
TEST_PLUGIN_EXPORT int testUpgradeQuits() { return upgrades.quitCount(); }
TEST_PLUGIN_EXPORT int testUpgradeCallsAfterQuit() { return upgrades.misuseCount(); }
TEST_PLUGIN_EXPORT int testUpgradeCallsFromReports() { return upgrades.reentryCount(); }
TEST_PLUGIN_EXPORT void testUpgradeReportOnUnload(int status) { upgrades.reportOnUnload(status); }
TEST_PLUGIN_EXPORT void testUpgradeReportNow(int status) { upgrades.reportNow(status); }
TEST_PLUGIN_EXPORT void testUpgradeKeepFirstCallback(int keep) { upgrades.keepFirst(keep != 0); }
TEST_PLUGIN_EXPORT int testUpgradeAwaitReported(int count) {
    return upgrades.awaitReported(count) ? 1 : 0;
}
