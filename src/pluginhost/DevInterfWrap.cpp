// Defaults and binding by name of a device model's entry table.
#include "pluginhost/DevInterfWrap.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "platform/platform.h"
#include "telvar/CameraStore.h"

namespace Telvar {

namespace {

// Default entries, one template per kind of default, instantiated for each
// slot's own signature.
template <typename Fn>
struct Defaults;

template <typename R, typename... A>
struct Defaults<R (*)(A...)> {
    static R Zero(A...) {
        if constexpr (!std::is_void_v<R>) return R{};
    }
    static R Nothing(A...) {}
    static R False(A...) { return false; }
    static R True(A...) { return true; }
    static R NotAvailable(A...) { return static_cast<R>(DevResult::NotAvailable); }
};

}  // namespace

void DevInterfWrap::setDefaults() {
    ok = true;
#define TELVAR_DEFAULT_Empty(name) name = nullptr;
#define TELVAR_DEFAULT_Zero(name) name = &Defaults<DeviceEntry::name>::Zero;
#define TELVAR_DEFAULT_Nothing(name) name = &Defaults<DeviceEntry::name>::Nothing;
#define TELVAR_DEFAULT_False(name) name = &Defaults<DeviceEntry::name>::False;
#define TELVAR_DEFAULT_True(name) name = &Defaults<DeviceEntry::name>::True;
#define TELVAR_DEFAULT_NotAvailable(name) name = &Defaults<DeviceEntry::name>::NotAvailable;
#define TELVAR_SET_DEFAULT(name, def, result, params, args) TELVAR_DEFAULT_##def(name)
    TELVAR_DEVICE_SLOTS(TELVAR_SET_DEFAULT)
#undef TELVAR_SET_DEFAULT
#undef TELVAR_DEFAULT_Empty
#undef TELVAR_DEFAULT_Zero
#undef TELVAR_DEFAULT_Nothing
#undef TELVAR_DEFAULT_False
#undef TELVAR_DEFAULT_True
#undef TELVAR_DEFAULT_NotAvailable
}

DevInterfWrap& DevInterfWrap::bindDeviceEntries(const CameraRef& model) {
    setDefaults();
    // Every slot but SendCmd, which only text-stream models fill.
#define TELVAR_BIND_DEVICE(name, def, result, params, args) \
    if (std::strcmp(#name, "SendCmd") != 0) bindEntryPoint(#name, name, model);
    TELVAR_DEVICE_SLOTS(TELVAR_BIND_DEVICE)
#undef TELVAR_BIND_DEVICE
    return *this;
}

DevInterfWrap& DevInterfWrap::bindTextStreamEntries(const CameraRef& model) {
    setDefaults();
#define TELVAR_BIND_TEXTSTREAM(slot, entry) bindEntryPoint(#entry, slot, model);
    TELVAR_TEXTSTREAM_ENTRIES(TELVAR_BIND_TEXTSTREAM)
#undef TELVAR_BIND_TEXTSTREAM
    return *this;
}

void* DevInterfWrap::lookUp(const char* name, const CameraRef& model) {
    const std::string perModel =
        std::string(name) + "_" + std::to_string(static_cast<unsigned>(model.getModelIndex()));
    if (void* address = platform::findSymbol(model.getModule(), perModel.c_str())) return address;
    return platform::findSymbol(model.getModule(), name);
}

}  // namespace Telvar
