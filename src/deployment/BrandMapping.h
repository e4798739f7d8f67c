// The request's brand and model to the vendor and model class that the
// device model registry knows.
#pragma once

#include <string>

#include "telvar/PluginMan.h"

namespace Telvar {

struct MappedBrand {
    std::string vendor;
    std::string deviceClass;
};

MappedBrand mapBrand(PluginMan& manager, const std::string& brand, const std::string& model);

}  // namespace Telvar
