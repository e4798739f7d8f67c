// The older "Brevant" cameras and encoders whose firmware goes to the legacy
// port: a fixed list, compared with the whole model text, case-sensitive.
#include <cstring>

#include "deployment/UpgradeSession.h"

namespace Telvar {

namespace {

constexpr const char* legacyUpgradeModels[] = {
    "BV-1100",  "BV-1110",  "BV-1120",   "BV-1200",  "BV-1210",
    "BV-2100",  "BV-2110",  "BV-2120 PTZ", "BV-2130 PTZ", "BV-3100",
    "BV-3110",  "Q3101",    "Q3102",     "Q3501",    "Q3504",
};

}  // namespace

bool isLegacyUpgradeModel(const char* model) {
    if (model == nullptr) return false;
    for (const char* name : legacyUpgradeModels)
        if (std::strcmp(model, name) == 0) return true;
    return false;
}

}  // namespace Telvar
