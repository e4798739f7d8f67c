// Maps a vendor and a device's model text to the vendor and model name under
// which the model registry creates that device.
#include <cstring>
#include <mutex>
#include <vector>

#include "telvar/PluginMan.h"

namespace Telvar {

namespace {

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool containsAny(const char* text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (contains(text, part)) return true;
    return false;
}

bool containsAll(const char* text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (!contains(text, part)) return false;
    return true;
}

void writeText(char* out, int size, const char* text) {
    if (size <= 0) return;
    const std::size_t length = strnlen(text, static_cast<std::size_t>(size) - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

const char* oncamModel(const char* model) {
    if (contains(model, "EVO-05L")) return "Evo-Mini";
    if (contains(model, "EVO")) return "Evolution";
    return "Halocam";
}

// The name among several registered models of the vendor; null keeps the
// first registered model's name.
const char* chooseAmong(const std::vector<CDeviceDescr>& models, const char* vendor,
                        const char* model) {
    if (std::strcmp(vendor, "Samsung") == 0) return "Techwin";
    if (std::strcmp(vendor, "Axis") == 0) {
        const char* chosen = nullptr;
        if (containsAny(model, {"PTZ", "ptz", "Ptz", "232", "5532"})) chosen = "Dome";
        if (containsAny(model, {"240", "241", "243", "Q74"})) chosen = "Encoders";
        return chosen;
    }
    if (std::strcmp(vendor, "Sony") == 0) return contains(model, "SNC-R") ? "Dome" : nullptr;
    if (std::strcmp(vendor, "Sentry 360") == 0) {
        if (contains(model, "IS-DM")) return "Dome";
        if (contains(model, "IS-IP") &&
            !containsAll(model, {"IS-IP2", "IS-IP19", "IS-IP12", "IS-IP30"}))
            return "Pro";
        return nullptr;
    }
    if (std::strcmp(vendor, "BrevantD") == 0) {
        if (startsWith(model, "JX")) return "JX";
        if (startsWith(model, "QW")) return "QW";
        return "ZR";
    }
    if (std::strcmp(vendor, "OncamOnvif") == 0) return "C-Series";
    for (const CDeviceDescr& entry : models)
        if (std::strcmp(entry.model, model) == 0) return entry.model;
    return nullptr;
}

}  // namespace

void PluginMan::GetInternalModel(const char* model, char* vendor, char* output, int outputSize) {
    if (std::strcmp(vendor, "Oncam") == 0) {
        writeText(output, outputSize, oncamModel(model));
        return;
    }
    // The listed texts live in the registry: no plug-in may be unloaded
    // while they are read.
    std::lock_guard<std::mutex> guard(pluginsLock);
    std::vector<CDeviceDescr> models;
    deviceStore.enumCameraModels(models, vendor);
    if (models.empty()) {
        std::strcpy(vendor, "Generic");
        writeText(output, outputSize, "Generic");
        return;
    }
    // Equal to the caller's text but for letter case, so it fits in place.
    std::memmove(vendor, models.front().vendor, std::strlen(models.front().vendor) + 1);
    const char* chosen = models.size() > 1 ? chooseAmong(models, vendor, model) : nullptr;
    writeText(output, outputSize, chosen != nullptr ? chosen : models.front().model);
}

}  // namespace Telvar
