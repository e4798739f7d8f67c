// The device model registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "telvar/Export.h"

// A model as the host sees it; the texts point into the registry.
struct CDeviceDescr {
    const char* vendor;
    const char* model;
    std::uint32_t xmlDesc;
    std::uint32_t xmlDescExtra;
};
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(CDeviceDescr) == 16, "CDeviceDescr layout");
static_assert(offsetof(CDeviceDescr, model) == 4, "CDeviceDescr layout");
static_assert(offsetof(CDeviceDescr, xmlDesc) == 8, "CDeviceDescr layout");
static_assert(offsetof(CDeviceDescr, xmlDescExtra) == 12, "CDeviceDescr layout");
#endif

class INetworkCamera;

namespace Telvar {

class PluginMan;
struct DevInterfWrap;

// One registered device model. The use count and the bound table are guarded
// by the entry's own mutex.
class TELVAR_API CameraRef {
public:
    CameraRef(const char* vendorText, const char* modelText, std::uint8_t index,
              std::uint32_t desc, std::uint32_t descExtra, void* moduleHandle);
    CameraRef(const CameraRef&) = delete;
    CameraRef& operator=(const CameraRef&) = delete;
    virtual ~CameraRef();
    // A new table bound for this model; the caller owns it.
    virtual DevInterfWrap* createInterfWrap();

    // One use and the model's table; null, with no use taken, when the model
    // cannot be bound. Binding runs with no lock held.
    DevInterfWrap* acquire();
    void release();

    const char* getVendor() const { return vendor; }
    const char* getModel() const { return model; }
    std::uint8_t getModelIndex() const { return modelIndex; }
    std::uint32_t getXmlDesc() const { return xmlDesc; }
    std::uint32_t getXmlDescExtra() const { return xmlDescExtra; }
    void* getModule() const { return module; }
    int getUseCount() const;

private:
    friend class CameraStore;
    // The record the listings hand out; its texts point into this entry.
    TELVAR_LOCAL CDeviceDescr describe() const;
    // One use counted, and the table when one is bound.
    TELVAR_LOCAL DevInterfWrap* takeUse();
    // Binds a fresh table for a use already taken and publishes it, unless
    // another first use published one meanwhile. Gives the use back when the
    // binding fails or throws.
    TELVAR_LOCAL DevInterfWrap* bindTaken();

    char vendor[100];
    char model[100];
    std::uint8_t modelIndex;
    std::uint32_t xmlDesc;
    std::uint32_t xmlDescExtra;
    void* module;
    std::shared_ptr<DevInterfWrap> interfWrap;
    std::int32_t useCount = 0;
    mutable std::mutex lock;
};

// A text-stream model: bound with the text-stream entries.
class TELVAR_API TextStreamRef : public CameraRef {
public:
    using CameraRef::CameraRef;
    DevInterfWrap* createInterfWrap() override;
};

class TELVAR_API CameraStore {
public:
    explicit CameraStore(PluginMan* manager);
    CameraStore(const CameraStore&) = delete;
    CameraStore& operator=(const CameraStore&) = delete;
    ~CameraStore();

    void addDeviceModel(void* module, std::int32_t index);
    void addTextStreamModel(void* module, std::int32_t index);
    // False, with nothing removed, while a model of the module is in use.
    bool removePlugin(void* module);

    std::vector<CDeviceDescr> enumCameraModels() const;
    // Appends the models whose vendor equals the filter ignoring ASCII case;
    // every model for a null filter.
    void enumCameraModels(std::vector<CDeviceDescr>& out, const char* vendorFilter) const;
    // The first entry of exactly that pair, or null. Takes no use.
    CameraRef* GetCameraRef(const char* vendor, const char* model) const;

    // A device object of that model; null on any failure.
    INetworkCamera* createDevice(std::uint32_t id, const char* vendor, const char* model,
                                 const char* user, const char* password, std::uint16_t port,
                                 char* address);

private:
    friend class Plugin;

    TELVAR_LOCAL CameraRef* findLocked(const char* vendor, const char* model) const;
    // The use is taken under the store's mutex, so that no removal can come
    // between look-up and use; the binding runs after it is let go. Null when
    // there is no such model or it cannot be bound.
    TELVAR_LOCAL CameraRef* acquireModel(const char* vendor, const char* model,
                                         DevInterfWrap*& table);
    // Takes the module's models out of lookup whatever their uses.
    TELVAR_LOCAL void withdrawPlugin(void* module);
    // Whether a withdrawn model of the module is still in use.
    TELVAR_LOCAL bool withdrawnInUse(void* module);

    std::vector<std::shared_ptr<CameraRef>> models;
    mutable std::mutex lock;
    PluginMan* owner;
    // Models out of lookup whose devices have not all been released: device
    // objects hold the entry itself.
    std::vector<std::shared_ptr<CameraRef>> withdrawn;
};

}  // namespace Telvar
