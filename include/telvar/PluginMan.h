// The library's one object: plug-in loading and the registries, with the
// services built on them.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "telvar/CameraStore.h"
#include "telvar/DiscMethStore.h"
#include "telvar/Export.h"
#include "telvar/Plugin.h"
#include "telvar/PluginRecords.h"
#include "telvar/ProtocolStore.h"

class INetworkCamera;

namespace Telvar {

class EncryptionEngine;
class DeploymentContext;
struct UpgradeSession;

class TELVAR_API PluginMan {
public:
    // --- life cycle --------------------------------------------------------
    // Creates the manager on first use. Takes no lock: the host makes its
    // first call from one thread.
    static PluginMan* get_instance();
    static void free_instance();

    PluginMan(const PluginMan&) = delete;
    PluginMan& operator=(const PluginMan&) = delete;

    // --- plug-in loading ---------------------------------------------------
    // How many plug-ins of the folder are loaded after the call.
    std::uint16_t loadAllPlugin(const char* folder, int flags);
    bool loadPlugin(const char* path, int flags);
    // 1 when the path is no longer loaded, 0 while an entry of it is in use.
    std::uint16_t unLoadPlugin(const char* path);

    const CameraStore& getDeviceStore() const;
    const ProtocolStore& getProtocolStore() const;
    const DiscMethStore& getDiscoveryStore() const;

    // --- model queries -----------------------------------------------------
    unsigned int EnumDev(CDeviceDescr* out);
    bool IsDeviceSupported(const char* vendor, const char* model);

    // --- device creation ---------------------------------------------------
    // A device object of the model, or null. The caller releases and deletes
    // it. A model text that begins with "JX" of a vendor that begins with
    // "BrevantD" is cut to "JX" in place.
    INetworkCamera* NDeviceCreate(std::uint32_t id, const char* vendor, char* model,
                                  const char* user, const char* password, std::uint16_t port,
                                  char* address);
    // A device object from a JSON description, or null. `error` is replaced
    // only when the description is invalid or lacks a required member.
    INetworkCamera* NDeviceCreateJSON(const std::string& description, std::string& error);
    // The vendor (rewritten in place, room for at least 8 bytes) and the
    // internal model name (into `output` of `outputSize` bytes, at least 64)
    // under which the registry creates a device of that model text.
    void GetInternalModel(const char* model, char* vendor, char* output, int outputSize);

    // --- discovery ---------------------------------------------------------
    void findAllDev(DiscoveryResultClbk callback, void* context, const std::uint32_t* addresses,
                    std::uint32_t count);
    void findDevices(const char* text, DiscoveryResultClbk callback, void* context,
                     const std::uint32_t* addresses, std::uint32_t count);
    void findDevices(const char* firstText, const char* secondText, DiscoveryResultClbk callback,
                     void* context, const std::uint32_t* addresses, std::uint32_t count);
    int sendBlink(const char* name, const char* device, const std::uint32_t* addresses,
                  std::uint32_t count);
    int updateNetCfg(const char* name, const char* user, const char* password,
                     std::uint32_t currentAddress, std::uint32_t unused, const char* mac,
                     const char* newMac, NetCfgDesc config, const std::uint32_t* addresses,
                     std::uint32_t count);
    int IdentityResponseService(DeviceDesc* device, const std::uint32_t* addresses,
                                std::uint32_t count, bool flag);

    // --- deployment client -------------------------------------------------
    // A command's parameters: (name, value) texts in request order, repeats
    // kept.
    using RequestParams = std::vector<std::pair<std::string, std::string>>;
    // The caller's reply buffers and status word (defined inside the library).
    struct DeplReply;

    // Runs one deployment command. Answers through the caller's buffers with
    // a status in the manner of HTTP; returns a DevResult (or the device's own
    // code for "ChangePassword").
    int DeplClientCommand(std::string command, RequestParams params, const std::uint8_t* payload,
                          int payloadSize, char* body, int bodySize, char* contentType,
                          int contentTypeSize, int* status, char* auxText, int auxTextSize);

private:
    TELVAR_LOCAL int blinkCommand(const RequestParams& params, DeplReply& reply);
    TELVAR_LOCAL int setAddressCommand(const RequestParams& params, DeplReply& reply);
    TELVAR_LOCAL int scanCommand(const RequestParams& params, DeplReply& reply);
    TELVAR_LOCAL int changePasswordCommand(const RequestParams& params, DeplReply& reply);
    TELVAR_LOCAL int upgradeStartCommand(const RequestParams& params, const std::uint8_t* payload,
                                         int payloadSize, DeplReply& reply);
    TELVAR_LOCAL int upgradeChunkCommand(const RequestParams& params, const std::uint8_t* payload,
                                         int payloadSize, DeplReply& reply);
    // Takes a session out of the table (the caller holds upgradeLock); the
    // caller releases its device once the lock is let go.
    TELVAR_LOCAL std::shared_ptr<UpgradeSession> endUpgradeSession(std::uint32_t guid);
    // Friends rather than members, which MinGW would export with the class.
    friend void endOpenUpgradeSessions(PluginMan& manager);
    friend int TELVAR_CALLBACK onFwUploadStatus(void* context, int status,
                                                void* userData) noexcept;

public:

    // --- media encryption --------------------------------------------------
    // (serial text, RSA-OAEP-wrapped media key) per recipient of a new key.
    using WrappedKeyList = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
    // Creates the engine: 0, or 4 when one exists already or the sizes are
    // unusable (negative, or a buffer above 2 GiB). A wait period of 0 ms
    // selects 100,000,000 ms.
    int EncEngineInit(int bufferSizeKB, int waitPeriodMs);
    // Replaces the recipients by the first certificate after each non-empty
    // PEM text: 0, 1 when a non-empty text gave no usable 2048-bit RSA
    // certificate (the others are kept), or 4 without an engine.
    int EncSetPublicKeys(std::vector<std::string> certificates);
    // Makes a new media key and appends its wrapped keys: 0, or 4 without an
    // engine or when no key could be made.
    int EncGenerateNewAESKey(WrappedKeyList& wrappedKeys);

    // The registries for the library's own writers (loading, the protocol
    // callbacks, device creation, the deployment client).
    CameraStore& devices() { return deviceStore; }
    ProtocolStore& protocols() { return protocolStore; }
    DiscMethStore& discoveries() { return discoveryStore; }

private:
    PluginMan();
    ~PluginMan();

    // The plug-in table, keyed by the exact path text.
    struct PluginTable : std::map<std::string, Plugin> {
        PluginTable() = default;
        PluginTable(const PluginTable&) = delete;
        PluginTable& operator=(const PluginTable&) = delete;
        // Drops every plug-in in descending order of path.
        TELVAR_LOCAL void freeAll();
    };

    EncryptionEngine* encEngine = nullptr;
    std::map<std::uint32_t, std::shared_ptr<UpgradeSession>> upgradeSessions;
    // Named by the upload callbacks' user data, so that a report with a cell
    // of an earlier manager finds no session here.
    std::uint64_t upgradeGeneration;
    // Loading's own steps; the caller holds pluginsLock.
    // Frees the refused plug-ins whose withdrawn entries are no longer in use.
    TELVAR_LOCAL void freeIdleRefused();
    // Keeps a plug-in whose registration threw, once per library.
    TELVAR_LOCAL void holdThrown(const Plugin& plugin);

    PluginTable plugins;
    // Plug-ins refused by the load flags while another thread had already
    // taken one of their entries into use: their entries are out of lookup,
    // and the library stays loaded until the first load or unload after the
    // last of those uses ended, or until the manager goes.
    std::list<Plugin> refusedPlugins;
    // Plug-ins whose load threw after registration began, at most one per
    // library: kept loaded until the manager goes, since the exception passing
    // out (its type and destructor) may live in the plug-in's own code. Room
    // for one more is reserved before each load, so holding never allocates.
    std::vector<Plugin> thrownPlugins;
    std::mutex pluginsLock;
    CameraStore deviceStore;
    ProtocolStore protocolStore;
    DiscMethStore discoveryStore;
    DeploymentContext* deplContext = nullptr;
    int upgradeGuidCounter = 0;
    std::mutex upgradeLock;
    std::mutex scanLock;
};

}  // namespace Telvar
