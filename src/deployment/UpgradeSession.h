// One running firmware upgrade: the device it goes to, where its chunks
// stand, and the upload reports that the commands wait for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "telvar/Export.h"
#include "telvar/NetDevice.h"

namespace Telvar {

// Every field but `lock` is read and written under PluginMan::upgradeLock.
struct UpgradeSession {
    UpgradeSession(INetworkCamera* device, std::int32_t fileSize, std::uint64_t* guid)
        : device(device), fileSize(fileSize), guid(guid) {}
    UpgradeSession(const UpgradeSession&) = delete;
    UpgradeSession& operator=(const UpgradeSession&) = delete;
    // Deletes the device object; releasing it is EndedUpgradeSessions' job.
    ~UpgradeSession() { delete device; }

    INetworkCamera* device;
    std::int32_t nextChunk = 1;
    std::int32_t fileSize;
    // Held by the command whose chunk is on its way. Taken only with try_lock
    // under upgradeLock, so a held lock there means a chunk in flight.
    std::mutex lock;
    std::uint64_t lastActivity = 0;  // 100 ns units since 1601; 0 until a chunk command waited
    std::int32_t status = 0;
    bool done = false;
    // The session number's cell in PluginMan::upgradeGuidCells: the upload
    // callback's user data, valid after the session ended.
    std::uint64_t* guid;
    // A wrong chunk number came while a chunk was in flight: the command that
    // sent it ends the session once its report came. Later commands no longer
    // find the session.
    bool ending = false;
    // Signalled, under upgradeLock, when a report set `done`.
    std::condition_variable reported;
};

// The device's upload callback. Logs every report to standard output and
// hands it to the waiting command; returns 1.
int TELVAR_CALLBACK onFwUploadStatus(void* context, int status, void* userData);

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
