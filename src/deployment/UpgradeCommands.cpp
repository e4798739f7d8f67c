// "UpgradeStart" and "UpgradeChunk": a firmware file goes to a device chunk by
// chunk within a numbered upgrade session.
#include <algorithm>
#include <string>
#include <vector>

#include "deployment/BrandMapping.h"
#include "deployment/DeplReply.h"
#include "deployment/DeviceDescriptionJson.h"
#include "deployment/RequestParams.h"
#include "deployment/UpgradeSession.h"
#include "platform/platform.h"
#include "telvar/NetDevice.h"
#include "telvar/PluginMan.h"

namespace Telvar {

namespace {

constexpr std::size_t longestCredential = 256;
constexpr std::uint64_t idleLimit = 1200000000;  // 120 s in 100 ns units
constexpr std::int32_t legacyUpgradePort = 65535;
constexpr std::uint32_t deviceIdBase = 10000;

bool beginsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The vendor and class that the registry knows the target under; "Brevant"
// devices are classed here, and older ones take firmware on the legacy port.
MappedBrand upgradeTarget(PluginMan& manager, const std::string& brand, const std::string& model,
                          std::int32_t& port) {
    if (brand != "Brevant") return mapBrand(manager, brand, model);
    if (beginsWith(model, "Q31") || beginsWith(model, "Q35")) return {"Vontral", "Encoder"};
    if (isLegacyUpgradeModel(model.c_str())) port = legacyUpgradePort;
    return {"Vontral", "Camera"};
}

// The device's five texts, asked for with no library lock held.
UpgradeTarget readTarget(INetworkCamera& device) {
    UpgradeTarget target;
    target.complete = true;
    const auto copy = [&target](std::string& field, const char* text) {
        if (text != nullptr)
            field = text;
        else
            target.complete = false;
    };
    copy(target.address, device.GetIPAddr());
    copy(target.vendor, device.GetVendor());
    copy(target.model, device.GetModel());
    copy(target.password, device.GetPwd());
    copy(target.user, device.GetUser());
    return target;
}

// Whether a running session's device is the one the request upgrades.
bool sameUpgrade(const UpgradeSession& running, const DeviceRequest& request,
                 const MappedBrand& mapped) {
    const UpgradeTarget& target = running.target;
    return target.complete && target.address == request.ip && target.vendor == mapped.vendor &&
           target.model == request.model && target.password == request.password &&
           target.user == request.user;
}

// A session judged by its last chunk only; one whose clock lies ahead stays.
bool idle(const UpgradeSession& session, std::uint64_t now) {
    return session.lastActivity != 0 && now > session.lastActivity &&
           now - session.lastActivity > idleLimit;
}

// "true"/"TRUE" 1, "false"/"FALSE" 0, any other text its decimal integer.
std::int32_t finalChunkValue(const std::string& text) {
    if (text == "true" || text == "TRUE") return 1;
    if (text == "false" || text == "FALSE") return 0;
    return leadingInteger(text);
}

// A chunk the device reported as failed; the two commands name a timeout and
// an abort differently.
int uploadFailure(PluginMan::DeplReply& reply, int status, bool chunkCommand) {
    int httpStatus = 500;
    const char* error = "communication_error";
    if (status == 201) {
        httpStatus = 401;
        error = "camera-not-authorized";
    } else if (status == 202 || status == 200) {
        error = "invalid_file";
    } else if (chunkCommand && status == 28) {
        error = "SendTimeout_expired";
    } else if (chunkCommand && status == 42) {
        error = "Aborted_by_user";
    }
    return errorReply(reply, httpStatus, error, DevResult::CommunicationError);
}

ArgWord word(std::int32_t value) { return static_cast<ArgWord>(value); }

// A chunk of a host's own data: a length that is not negative, and bytes
// behind it.
bool validPayload(const std::uint8_t* payload, int payloadSize) {
    return payloadSize >= 0 && (payload != nullptr || payloadSize == 0);
}

// Marks the session's chunk in flight, under upgradeLock, before the device
// is handed it: a plug-in may report from inside the call. Returns the
// chunk's own cell.
const UploadCell* beginChunk(UpgradeSession& session, std::uint64_t generation,
                             std::uint32_t guid) {
    // The cell first: a failed allocation leaves the session as it was.
    session.chunkCell = newUploadCell(generation, guid);
    session.chunkInFlight = true;
    session.done = false;
    session.status = 0;
    if (session.firstCell == nullptr) session.firstCell = session.chunkCell;
    return session.chunkCell;
}

// Hands the device the callback with the chunk's cell, then the chunk.
void sendChunk(UpgradeSession& session, const UploadCell* cell, const std::uint8_t* payload,
               int payloadSize, std::int32_t finalFlag, std::int32_t chunkNumber) {
    session.device->SetFwUploadClbk(reinterpret_cast<ArgWord>(&onFwUploadStatus),
                                    reinterpret_cast<ArgWord>(cell));
    session.device->FirmwareUpgrade(reinterpret_cast<ArgWord>(payload), word(payloadSize),
                                    word(session.fileSize), word(finalFlag), word(chunkNumber));
}

// Lets the session take chunks again when the device's call threw; idle from
// now on, so that the sweep ends it if no chunk follows. True when the session
// was to end once the chunk was done: the caller ends it now. The caller
// holds upgradeLock.
bool abandonChunk(UpgradeSession& session) {
    session.chunkInFlight = false;
    session.lastActivity = platform::fileTimeNow();
    return session.ending;
}

// Waits for the device's report on the chunk in flight; no time limit.
// Returns holding `table` (the manager's upgradeLock).
std::int32_t awaitReport(UpgradeSession& session, std::unique_lock<std::mutex>& table) {
    session.reported.wait(table, [&session] { return session.done; });
    session.chunkInFlight = false;
    return session.status;
}

}  // namespace

int PluginMan::upgradeStartCommand(const RequestParams& params, const std::uint8_t* payload,
                                   int payloadSize, DeplReply& reply) {
    DeviceRequest request;
    std::int32_t fileSize = 0, chunkSize = 0;
    for (const auto& [name, value] : params) {
        if (readDeviceRequest(name, value, request)) continue;
        if (name == "filesize")
            fileSize = leadingInteger(value);
        else if (name == "chunkSize")
            chunkSize = leadingInteger(value);
    }
    auto& [brand, model, user, password, ip, port] = request;
    if (brand.empty() || model.empty() || user.empty() || ip.empty() ||
        !validPayload(payload, payloadSize))
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);
    const MappedBrand target = upgradeTarget(*this, brand, model, port);

    // Declared before the lock it outlives: a session ended, or a device made
    // and refused, is released once the lock is let go.
    EndedUpgradeSessions ended;
    std::uint32_t guid = 0;
    // The sessions that the running-session test has seen.
    std::vector<std::uint32_t> checked;
    {
        // Swept devices are released once the table's lock is let go, before
        // the new device is made.
        EndedUpgradeSessions swept;
        const std::lock_guard<std::mutex> table(upgradeLock);
        const std::uint64_t now = platform::fileTimeNow();
        for (auto at = upgradeSessions.begin(); at != upgradeSessions.end();) {
            const std::uint32_t number = at->first;
            UpgradeSession& running = *at->second;
            ++at;
            // A session whose chunk is on its way is not swept: its device is in use.
            if (idle(running, now) && !running.chunkInFlight) {
                swept.add(endUpgradeSession(number));
                continue;
            }
            if (sameUpgrade(running, request, target))
                return errorReply(reply, 500, "too_many_upgrade_in_progress",
                                  DevResult::TooManyUpdates);
            checked.push_back(number);
        }

        // Wraps as the tool reads it: the number in signed decimal.
        upgradeGuidCounter = static_cast<int>(static_cast<unsigned>(upgradeGuidCounter) + 1U);
        guid = static_cast<std::uint32_t>(upgradeGuidCounter);
        writeReplyText(reply.body, reply.bodySize,
                       "{\"upgradeGuid\":\"" + std::to_string(upgradeGuidCounter) + "\"}");
        writeReplyText(reply.contentType, reply.contentTypeSize, "application/json");
    }
    if (user.size() > longestCredential || password.size() > longestCredential)
        return errorReply(reply, 501, "invalid_data", DevResult::InvalidData);

    // Made with the table's lock let go: making the first device of a model
    // binds its entries, and the plug-in's own code may look symbols up too;
    // both take the system loader's lock, under which a plug-in being
    // unloaded may report, and its report waits for the table.
    const std::string description = writeDeviceDescription(
        {guid + deviceIdBase, target.vendor, target.deviceClass, user, password,
         static_cast<std::uint32_t>(port), ip});
    std::string error;
    INetworkCamera* device = NDeviceCreateJSON(description, error);
    if (device == nullptr)
        return errorReply(reply, 501, "unsupported_device", DevResult::InvalidData);
    auto session = std::make_shared<UpgradeSession>(device, UpgradeTarget{}, fileSize);
    const UploadCell* cell = nullptr;
    try {
        session->target = readTarget(*device);
    } catch (...) {
        ended.add(session);
        throw;
    }

    {
        const std::lock_guard<std::mutex> table(upgradeLock);
        // A session of the same upgrade may have come meanwhile.
        for (const auto& [number, running] : upgradeSessions) {
            if (std::find(checked.begin(), checked.end(), number) != checked.end()) continue;
            if (sameUpgrade(*running, request, target)) {
                ended.add(session);
                return errorReply(reply, 500, "too_many_upgrade_in_progress",
                                  DevResult::TooManyUpdates);
            }
        }
        // In flight until the first chunk's report: a chunk command that
        // guessed the number meanwhile finds the session busy.
        cell = beginChunk(*session, upgradeGeneration, guid);
        upgradeSessions.emplace(guid, session);
    }

    try {
        sendChunk(*session, cell, payload, payloadSize, fileSize == chunkSize ? 1 : 0, 0);
    } catch (...) {
        // The device is released once the lock is let go, as `ended` goes.
        const std::lock_guard<std::mutex> table(upgradeLock);
        if (abandonChunk(*session)) ended.add(endUpgradeSession(guid));
        throw;
    }

    std::unique_lock<std::mutex> table(upgradeLock);
    const std::int32_t status = awaitReport(*session, table);
    if (status != 0 || session->ending) {
        ended.add(endUpgradeSession(guid));
    } else {
        session->nextChunk = 2;
        // Idle from now on like a session whose chunk command finished: a
        // tool that stops after the first chunk leaves it to the sweep.
        session->lastActivity = platform::fileTimeNow();
    }
    table.unlock();

    if (status != 0) return uploadFailure(reply, status, false);
    // The body keeps the session number; the session stays open even after
    // a first chunk that was the whole file.
    *reply.status = 200;
    return DevResult::Success;
}

int PluginMan::upgradeChunkCommand(const RequestParams& params, const std::uint8_t* payload,
                                   int payloadSize, DeplReply& reply) {
    std::int32_t guidValue = 0, chunkSize = 0, chunkNumber = 0, finalChunk = 0;
    for (const auto& [name, value] : params) {
        if (name == "upgradeGuid")
            guidValue = leadingInteger(value);
        else if (name == "chunkSize")
            chunkSize = leadingInteger(value);
        else if (name == "chunkNumber")
            chunkNumber = leadingInteger(value);
        else if (name == "finalChunk")
            finalChunk = finalChunkValue(value);
    }
    if (params.empty() || guidValue == 0 || chunkSize == 0 || !validPayload(payload, payloadSize))
        return errorReply(reply, 400, "invalid_data", DevResult::InvalidData);
    const auto guid = static_cast<std::uint32_t>(guidValue);

    EndedUpgradeSessions ended;
    std::shared_ptr<UpgradeSession> session;
    const UploadCell* cell = nullptr;
    {
        const std::lock_guard<std::mutex> table(upgradeLock);
        const auto found = upgradeSessions.find(guid);
        if (found == upgradeSessions.end() || found->second->ending)
            return errorReply(reply, 400, "wrong_upgradeGuid", DevResult::TooManyUpdates);
        session = found->second;
        if (chunkNumber != session->nextChunk) {
            // A chunk in flight keeps the device until its report: its
            // command ends the session then.
            if (session->chunkInFlight)
                session->ending = true;
            else
                ended.add(endUpgradeSession(guid));
            return errorReply(reply, 400, "wrong_chunk_number", DevResult::FileCorrupted);
        }
        if (session->chunkInFlight)
            return errorReply(reply, 500, "too_many_upgrade_in_progress", DevResult::Success);
        // Marked before the table's lock goes, so that no sweep or end comes
        // between the look-up and the chunk.
        cell = beginChunk(*session, upgradeGeneration, guid);
    }

    try {
        sendChunk(*session, cell, payload, payloadSize, finalChunk, chunkNumber);
    } catch (...) {
        // The device is released once the lock is let go, as `ended` goes.
        const std::lock_guard<std::mutex> table(upgradeLock);
        if (abandonChunk(*session)) ended.add(endUpgradeSession(guid));
        throw;
    }

    std::unique_lock<std::mutex> table(upgradeLock);
    const std::int32_t status = awaitReport(*session, table);
    session->lastActivity = platform::fileTimeNow();
    if (status != 0 || finalChunk == 1 || session->ending)
        ended.add(endUpgradeSession(guid));
    else
        ++session->nextChunk;
    table.unlock();

    if (status != 0) return uploadFailure(reply, status, true);
    *reply.status = 200;
    return DevResult::Success;
}

}  // namespace Telvar
