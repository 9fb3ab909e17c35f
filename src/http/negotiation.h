// The comma-separated lists of Accept and Accept-Encoding: each item's token (a media type, a coding) and
// its quality, zero refusing it (RFC 9110, 12.4.2).
#pragma once

#include <string_view>
#include <vector>

namespace http {

struct ListItem {
    std::string_view token; // without its parameters and blanks
    bool refused = false;   // q=0, q=0.0, q=0.000
    int quality = 1000;     // q in thousandths; 1000 without one, or for one that is no quality value
};

std::vector<ListItem> header_list(std::string_view value);

} // namespace http
