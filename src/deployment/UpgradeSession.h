// One running firmware upgrade: the device it goes to, where its chunks
// stand, and the upload reports that the commands wait for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "deployment/UploadCells.h"
#include "telvar/Export.h"
#include "telvar/NetDevice.h"

namespace Telvar {

// What a device said of itself when its session was made. The running-session
// test compares these copies and the upload callback logs the address, so that
// no plug-in code runs under the library's locks: a plug-in may take a lock of
// its own in its getters and report while holding it.
struct UpgradeTarget {
    std::string address;
    std::string vendor;
    std::string model;
    std::string password;
    std::string user;
    bool complete = false;  // the device gave all five; else it matches no request
};

// Every field is read and written under PluginMan::upgradeLock once the
// session is in the manager's table.
struct UpgradeSession {
    UpgradeSession(INetworkCamera* device, UpgradeTarget target, std::int32_t fileSize)
        : device(device), target(std::move(target)), fileSize(fileSize) {}
    UpgradeSession(const UpgradeSession&) = delete;
    UpgradeSession& operator=(const UpgradeSession&) = delete;
    // Deletes the device object; releasing it is EndedUpgradeSessions' job.
    ~UpgradeSession() { delete device; }

    INetworkCamera* device;
    UpgradeTarget target;
    std::int32_t nextChunk = 1;
    std::int32_t fileSize;
    // 100 ns units since 1601; 0 until a chunk succeeded or a chunk command
    // waited.
    std::uint64_t lastActivity = 0;
    // A command has sent a chunk, or is about to, and waits for its report.
    // Only then does a report count; a second chunk command is refused and
    // the idle sweep leaves the session alone.
    bool chunkInFlight = false;
    std::int32_t status = 0;
    bool done = false;  // the chunk in flight was reported
    // The upload callback's user data: each chunk is given a cell of its own,
    // naming the manager and the session. A report answers the chunk in
    // flight when it carries that chunk's cell; one with an earlier chunk's
    // cell is a late one once the device has shown that it takes each chunk's
    // user data (a report on a chunk after the first carried that chunk's
    // cell). Until then it counts too: a plug-in may keep the user data of
    // its first "SetFwUploadClbk" and report every chunk with it.
    const UploadCell* firstCell = nullptr;
    const UploadCell* chunkCell = nullptr;  // the latest chunk's
    bool takesEachCell = false;
    // A wrong chunk number came while a chunk was in flight: the command that
    // sent it ends the session once its report came. Later commands no longer
    // find the session.
    bool ending = false;
    // Signalled, under upgradeLock, when a report set `done`.
    std::condition_variable reported;
};

// The device's upload callback. Logs every report to standard output and
// hands one on the chunk in flight to the waiting command; returns 1.
int TELVAR_CALLBACK onFwUploadStatus(void* context, int status, void* userData) noexcept;
static_assert(noexcept(onFwUploadStatus(nullptr, 0, nullptr)));

class PluginMan;

// For the upload callback: the manager, or null when there is none or its
// destruction has begun; it is not destroyed while `alive` stays locked.
// Never makes one. (Defined with the manager's life cycle.)
PluginMan* liveManager(std::unique_lock<std::mutex>& alive);

// Takes every session out of the manager's table and releases its device
// with the table's lock let go; the first step of the manager's destruction
// after the engine, while the plug-ins are still loaded.
void endOpenUpgradeSessions(PluginMan& manager);

// Sessions taken out of the table, their devices released when this goes.
// Declare it before taking PluginMan::upgradeLock, so the releases come after
// the lock is let go: a plug-in may report from inside a release.
class EndedUpgradeSessions {
public:
    EndedUpgradeSessions() = default;
    EndedUpgradeSessions(const EndedUpgradeSessions&) = delete;
    EndedUpgradeSessions& operator=(const EndedUpgradeSessions&) = delete;
    ~EndedUpgradeSessions();

    // Null (a number no longer in the table) is passed over.
    void add(std::shared_ptr<UpgradeSession> session);

private:
    std::vector<std::shared_ptr<UpgradeSession>> sessions;
};

// Whether the model text is one of the older cameras and encoders that take
// firmware on the legacy port.
bool isLegacyUpgradeModel(const char* model);

}  // namespace Telvar
