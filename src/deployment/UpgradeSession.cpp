// Ending upgrade sessions and receiving the devices' upload reports.
#include "deployment/UpgradeSession.h"

#include <cstdio>

#include "telvar/PluginMan.h"

namespace Telvar {

std::shared_ptr<UpgradeSession> PluginMan::endUpgradeSession(std::uint32_t guid) {
    const auto found = upgradeSessions.find(guid);
    if (found == upgradeSessions.end()) return nullptr;
    std::shared_ptr<UpgradeSession> session = std::move(found->second);
    upgradeSessions.erase(found);
    return session;
}

void EndedUpgradeSessions::add(std::shared_ptr<UpgradeSession> session) {
    if (session != nullptr) sessions.push_back(std::move(session));
}

EndedUpgradeSessions::~EndedUpgradeSessions() {
    for (const std::shared_ptr<UpgradeSession>& session : sessions) {
        try {
            session->device->Release();
        } catch (...) {
            // The session goes all the same; a throwing plug-in must not end the process.
        }
    }
}

int TELVAR_CALLBACK onFwUploadStatus(void* /*context*/, int status, void* userData) {
    // The number first: the cell outlives its session, the session may not.
    const auto* cell = static_cast<const std::uint64_t*>(userData);
    const std::uint32_t guid = cell != nullptr ? static_cast<std::uint32_t>(*cell) : 0;

    PluginMan* manager = PluginMan::get_instance();
    std::lock_guard<std::mutex> table(manager->upgradeLock);
    const auto found = cell != nullptr ? manager->upgradeSessions.find(guid)
                                       : manager->upgradeSessions.end();
    if (found == manager->upgradeSessions.end()) {
        std::fputs("user_data Test failed\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    UpgradeSession& session = *found->second;
    // The device is asked under the lock: no one releases it while the
    // session is in the table and the lock is held.
    const char* address = session.device->GetIPAddr();
    std::printf("Firmware Upload of %s: Error = %d\n", address != nullptr ? address : "", status);
    std::fflush(stdout);
    session.status = status;
    session.done = true;
    session.reported.notify_all();
    return 1;
}

}  // namespace Telvar
