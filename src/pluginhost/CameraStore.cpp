// The device model registry: registration, queries, uses and removal.
#include "telvar/CameraStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "pluginhost/DevInterfWrap.h"
#include "telvar/ProtocolStore.h"

namespace Telvar {

namespace {

using GetTextFn = void (*)(char* buffer, std::int32_t size);
using GetXmlDescFn = void (*)(std::uint32_t* first, std::uint32_t* second);
using SetProtIntFn = void (*)(void* context, GetProtocolClbk get, ReleaseProtocolClbk release);

constexpr std::int32_t registrationBufferSize = 64;

// Registration buffers shared by the process; registrations run one at a
// time under the plug-in table's mutex.
struct RegistrationBuffers {
    char name[registrationBufferSize];
    char vendor[registrationBufferSize];
    char model[registrationBufferSize];
};
RegistrationBuffers deviceBuffers;
RegistrationBuffers textStreamBuffers;

template <typename Fn>
Fn symbol(void* module, const char* name) {
    return reinterpret_cast<Fn>(platform::findSymbol(module, name));
}

// Copies a registration text that the plug-in may have left without a NUL.
void copyText(char (&target)[100], const char (&source)[registrationBufferSize]) {
    const std::size_t length = strnlen(source, registrationBufferSize - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

// Formats the per-model name into the shared name buffer.
const char* perModelName(RegistrationBuffers& buffers, const char* format, std::int32_t index) {
    std::snprintf(buffers.name, sizeof buffers.name, format, index);
    return buffers.name;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::size_t filterBufferSize = 100;

// Equality ignoring the case of ASCII letters, as whole texts.
bool vendorMatches(const char* filter, const char* vendor) {
    const std::size_t length = std::strlen(filter);
    if (length != std::strlen(vendor)) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (asciiLower(filter[i]) != asciiLower(vendor[i])) return false;
    return true;
}

}  // namespace

// --- CameraRef --------------------------------------------------------------

CameraRef::CameraRef(const char* vendorText, const char* modelText, std::uint8_t index,
                     std::uint32_t desc, std::uint32_t descExtra, void* moduleHandle)
    : modelIndex(index), xmlDesc(desc), xmlDescExtra(descExtra), module(moduleHandle) {
    std::snprintf(vendor, sizeof vendor, "%s", vendorText);
    std::snprintf(model, sizeof model, "%s", modelText);
}

CameraRef::~CameraRef() = default;

// Held in a unique_ptr until bound: only an allocation failure can throw
// while binding, and the half-built table must not leak.
DevInterfWrap* CameraRef::createInterfWrap() {
    auto table = std::make_unique<DevInterfWrap>();
    table->bindDeviceEntries(*this);
    return table.release();
}

DevInterfWrap* TextStreamRef::createInterfWrap() {
    auto table = std::make_unique<DevInterfWrap>();
    table->bindTextStreamEntries(*this);
    return table.release();
}

DevInterfWrap* CameraRef::acquire() {
    if (DevInterfWrap* table = takeUse()) return table;
    return bindTaken();
}

DevInterfWrap* CameraRef::takeUse() {
    std::lock_guard<std::mutex> guard(lock);
    ++useCount;
    return interfWrap.get();
}

// The use taken keeps the entry and its library, so the look-ups (up to 208,
// each taking the system loader's lock) run with no lock of the library held.
DevInterfWrap* CameraRef::bindTaken() {
    std::shared_ptr<DevInterfWrap> fresh;
    try {
        fresh.reset(createInterfWrap());
    } catch (...) {
        release();
        throw;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (!interfWrap) {
        if (!fresh->ok) {
            // Refused: the next acquire binds afresh. `fresh` goes after the lock.
            --useCount;
            return nullptr;
        }
        interfWrap = std::move(fresh);
    }
    return interfWrap.get();
}

void CameraRef::release() {
    std::lock_guard<std::mutex> guard(lock);
    if (--useCount == 0) interfWrap.reset();
}

int CameraRef::getUseCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return useCount;
}

CDeviceDescr CameraRef::describe() const { return {vendor, model, xmlDesc, xmlDescExtra}; }

// --- CameraStore ------------------------------------------------------------

CameraStore::CameraStore(PluginMan* manager) : owner(manager) {}

CameraStore::~CameraStore() = default;

void CameraStore::addDeviceModel(void* module, std::int32_t index) {
    RegistrationBuffers& buffers = deviceBuffers;
    const auto getVendor = symbol<GetTextFn>(module, "GetDeviceVendor");
    const auto getModel = symbol<GetTextFn>(module, perModelName(buffers, "GetDeviceModel_%d", index));
    const auto setProtInt = symbol<SetProtIntFn>(module, "SetProtInt");
    const auto getXmlDesc = symbol<GetXmlDescFn>(module, perModelName(buffers, "GetXmlDesc_%d", index));
    if (!getVendor || !getModel || !setProtInt || !getXmlDesc) return;

    getVendor(buffers.vendor, registrationBufferSize);
    getModel(buffers.model, registrationBufferSize);
    std::uint32_t desc = 0, descExtra = 0;
    getXmlDesc(&desc, &descExtra);
    setProtInt(owner, &getProtocol, &releaseProtocol);

    char vendor[100], model[100];
    copyText(vendor, buffers.vendor);
    copyText(model, buffers.model);
    auto entry = std::make_shared<CameraRef>(vendor, model, static_cast<std::uint8_t>(index),
                                             desc, descExtra, module);
    std::lock_guard<std::mutex> guard(lock);
    models.push_back(std::move(entry));
}

void CameraStore::addTextStreamModel(void* module, std::int32_t index) {
    RegistrationBuffers& buffers = textStreamBuffers;
    const auto getVendor = symbol<GetTextFn>(module, "GetDeviceVendor");
    const auto getModel = symbol<GetTextFn>(module, perModelName(buffers, "GetDeviceModel_%d", index));
    const auto getXmlDesc = symbol<GetXmlDescFn>(module, perModelName(buffers, "GetXmlDesc_%d", index));
    if (!getVendor || !getModel || !getXmlDesc) return;

    getVendor(buffers.vendor, registrationBufferSize);
    getModel(buffers.model, registrationBufferSize);
    std::uint32_t desc = 0, descExtra = 0;
    getXmlDesc(&desc, &descExtra);

    char vendor[100], model[100];
    copyText(vendor, buffers.vendor);
    copyText(model, buffers.model);
    std::shared_ptr<CameraRef> entry = std::make_shared<TextStreamRef>(
        vendor, model, static_cast<std::uint8_t>(index), desc, descExtra, module);
    std::lock_guard<std::mutex> guard(lock);
    models.push_back(std::move(entry));
}

bool CameraStore::removePlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    // Lock order: store, then entry (uses are also taken under the store's
    // mutex, so the sum read here is consistent).
    int inUse = 0;
    for (const auto& entry : models)
        if (entry->getModule() == module) inUse += entry->getUseCount();
    if (inUse != 0) return false;
    models.erase(std::remove_if(models.begin(), models.end(),
                                [module](const auto& entry) { return entry->getModule() == module; }),
                 models.end());
    return true;
}

void CameraStore::withdrawPlugin(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& entry : models)
        if (entry->getModule() == module && entry->getUseCount() != 0) withdrawn.push_back(entry);
    models.erase(std::remove_if(models.begin(), models.end(),
                                [module](const auto& entry) { return entry->getModule() == module; }),
                 models.end());
}

bool CameraStore::withdrawnInUse(void* module) {
    std::lock_guard<std::mutex> guard(lock);
    withdrawn.erase(std::remove_if(withdrawn.begin(), withdrawn.end(),
                                   [](const auto& entry) { return entry->getUseCount() == 0; }),
                    withdrawn.end());
    return std::any_of(withdrawn.begin(), withdrawn.end(),
                       [module](const auto& entry) { return entry->getModule() == module; });
}

std::vector<CDeviceDescr> CameraStore::enumCameraModels() const {
    std::vector<CDeviceDescr> out;
    std::lock_guard<std::mutex> guard(lock);
    out.reserve(models.size());
    for (const auto& entry : models) out.push_back(entry->describe());
    return out;
}

void CameraStore::enumCameraModels(std::vector<CDeviceDescr>& out, const char* vendorFilter) const {
    // Registered vendors hold at most 63 characters, so a filter that does not
    // fit the 100-character work buffer can match nothing.
    if (vendorFilter != nullptr && strnlen(vendorFilter, filterBufferSize) >= filterBufferSize)
        return;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& entry : models)
        if (vendorFilter == nullptr || vendorMatches(vendorFilter, entry->getVendor()))
            out.push_back(entry->describe());
}

CameraRef* CameraStore::findLocked(const char* vendor, const char* model) const {
    for (const auto& entry : models)
        if (std::strcmp(entry->getVendor(), vendor) == 0 && std::strcmp(entry->getModel(), model) == 0)
            return entry.get();
    return nullptr;
}

CameraRef* CameraStore::GetCameraRef(const char* vendor, const char* model) const {
    std::lock_guard<std::mutex> guard(lock);
    return findLocked(vendor, model);
}

// Lock order: store, then entry; neither is held while symbols are looked up.
CameraRef* CameraStore::acquireModel(const char* vendor, const char* model, DevInterfWrap*& table) {
    CameraRef* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        entry = findLocked(vendor, model);
        if (entry == nullptr) {
            table = nullptr;
            return nullptr;
        }
        table = entry->takeUse();
    }
    if (table == nullptr) table = entry->bindTaken();
    return table != nullptr ? entry : nullptr;
}

}  // namespace Telvar
