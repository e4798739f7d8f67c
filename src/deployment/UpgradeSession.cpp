// Ending upgrade sessions and receiving the devices' upload reports.
#include "deployment/UpgradeSession.h"

#include <cstdio>
#include <map>

#include "telvar/PluginMan.h"

namespace Telvar {

namespace {

void releaseDevice(UpgradeSession& session) noexcept {
    try {
        session.device->Release();
    } catch (...) {
        // The session goes all the same; a throwing plug-in must not end the process.
    }
}

}  // namespace

std::shared_ptr<UpgradeSession> PluginMan::endUpgradeSession(std::uint32_t guid) {
    const auto found = upgradeSessions.find(guid);
    if (found == upgradeSessions.end()) return nullptr;
    std::shared_ptr<UpgradeSession> session = std::move(found->second);
    upgradeSessions.erase(found);
    return session;
}

void endOpenUpgradeSessions(PluginMan& manager) {
    std::map<std::uint32_t, std::shared_ptr<UpgradeSession>> open;
    {
        const std::lock_guard<std::mutex> table(manager.upgradeLock);
        open.swap(manager.upgradeSessions);
    }
    // With the lock let go: a plug-in may report from inside a release.
    for (const auto& entry : open) releaseDevice(*entry.second);
}

void EndedUpgradeSessions::add(std::shared_ptr<UpgradeSession> session) {
    if (session != nullptr) sessions.push_back(std::move(session));
}

EndedUpgradeSessions::~EndedUpgradeSessions() {
    for (const std::shared_ptr<UpgradeSession>& session : sessions) releaseDevice(*session);
}

int TELVAR_CALLBACK onFwUploadStatus(void* /*context*/, int status, void* userData) noexcept {
    try {
        // Never makes a manager: a report during or after the manager's
        // destruction finds none.
        std::unique_lock<std::mutex> alive;
        PluginMan* const manager = liveManager(alive);
        std::unique_lock<std::mutex> table;
        UpgradeSession* session = nullptr;
        if (manager != nullptr && userData != nullptr) {
            // Cells stay while the process runs; one of an earlier manager
            // names a session of that manager only.
            const auto& cell = *static_cast<const UploadCell*>(userData);
            table = std::unique_lock<std::mutex>(manager->upgradeLock);
            if (cell.generation == manager->upgradeGeneration) {
                const auto found =
                    manager->upgradeSessions.find(static_cast<std::uint32_t>(cell.guid));
                if (found != manager->upgradeSessions.end()) session = found->second.get();
            }
        }
        if (session == nullptr) {
            std::fputs("user_data Test failed\n", stdout);
            std::fflush(stdout);
            return 1;
        }
        std::printf("Firmware Upload of %s: Error = %d\n", session->target.address.c_str(), status);
        std::fflush(stdout);
        const bool chunksOwnCell = userData == session->chunkCell;
        if (chunksOwnCell && session->chunkCell != session->firstCell)
            session->takesEachCell = true;
        // Only the first report on the chunk in flight counts: a repeated or
        // late one must not answer for the next chunk.
        if (session->chunkInFlight && !session->done &&
            (chunksOwnCell || !session->takesEachCell)) {
            session->status = status;
            session->done = true;
            session->reported.notify_all();
        }
        return 1;
    } catch (...) {
        return 1;  // nothing unwinds into the plug-in
    }
}

}  // namespace Telvar
