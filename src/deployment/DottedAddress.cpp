// Converting the dotted address texts of deployment requests.
#include "deployment/DottedAddress.h"

#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "platform/platform.h"

namespace Telvar {

bool dottedToAddress(const std::string& text, AddressRule rule, std::uint32_t& address) {
    std::string rest = text;
    if (rule.cut) {
        rest = rest.substr(0, rest.find('/'));
        rest = rest.substr(0, rest.find(':'));
    }
    std::vector<std::string> parts;
    boost::split(parts, rest, boost::is_any_of("."), boost::token_compress_off);
    if (rule.exactlyFour ? parts.size() != 4 : parts.size() < 4) return false;
    const std::string joined = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
    return platform::parseIPv4(joined.c_str(), address);
}

}  // namespace Telvar
