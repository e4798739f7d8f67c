// The brand mapping of the commands that create a device.
#include "deployment/BrandMapping.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Telvar {

MappedBrand mapBrand(PluginMan& manager, const std::string& brand, const std::string& model) {
    constexpr int classSize = 100;
    if (brand == "Brevant") return {"Vontral", "Camera"};

    // Room for any registered vendor name as well as the request's brand.
    std::vector<char> vendor(std::max<std::size_t>(brand.size() + 1, classSize), '\0');
    std::memcpy(vendor.data(), brand.c_str(), brand.size() + 1);
    char deviceClass[classSize] = "Camera";
    manager.GetInternalModel(model.c_str(), vendor.data(), deviceClass, classSize);

    MappedBrand mapped{std::string(vendor.data(), strnlen(vendor.data(), vendor.size())),
                       std::string(deviceClass, strnlen(deviceClass, sizeof deviceClass))};
    if (mapped.vendor == "Oncam") mapped.vendor = "Grandeye";
    return mapped;
}

}  // namespace Telvar
