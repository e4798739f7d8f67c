// The entry table through which the library drives every device of a model.
#pragma once

#include "telvar/DeviceEntries.h"
#include "telvar/PluginRecords.h"

namespace Telvar {

class CameraRef;

struct DevInterfWrap {
    bool ok = true;
#define TELVAR_SLOT_FIELD(name, def, result, params, args) DeviceEntry::name name = nullptr;
    TELVAR_DEVICE_SLOTS(TELVAR_SLOT_FIELD)
#undef TELVAR_SLOT_FIELD

    void setDefaults();
    DevInterfWrap& bindDeviceEntries(const CameraRef& model);
    DevInterfWrap& bindTextStreamEntries(const CameraRef& model);
    // Fills `slot` from the per-model name, else the plain name; NotImplemented
    // and `ok` false when neither is exported.
    template <typename Fn>
    int bindEntryPoint(const char* name, Fn& slot, const CameraRef& model) {
        void* address = lookUp(name, model);
        slot = reinterpret_cast<Fn>(address);
        if (address != nullptr) return DevResult::Success;
        ok = false;
        return DevResult::NotImplemented;
    }

private:
    static void* lookUp(const char* name, const CameraRef& model);
};

}  // namespace Telvar
