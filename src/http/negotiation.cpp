// Reading Accept-style lists; see negotiation.h.
#include "http/negotiation.h"

#include "text/split.h"
#include "text/trim.h"

namespace http {
namespace {

// A quality value ("0", "0.5", "1.000": a 0 or a 1, then up to three digits) in thousandths; 1000 for
// anything else, which counts as no quality given.
int thousandths(std::string_view quality) {
    if (quality.empty() || (quality[0] != '0' && quality[0] != '1')) return 1000;
    int value = (quality[0] - '0') * 1000;
    if (quality.size() == 1) return value;
    if (quality[1] != '.' || quality.size() > 5) return 1000;
    int scale = 100;
    for (const char c : quality.substr(2)) {
        if (c < '0' || c > '9') return 1000;
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value > 1000 ? 1000 : value;
}

} // namespace

std::vector<ListItem> header_list(std::string_view value) {
    std::vector<ListItem> items;
    for (const auto item : text::split(value, ',')) {
        auto pieces = text::split(item, ';').begin();
        ListItem entry{text::trim(*pieces, text::kListBlanks), false};
        if (entry.token.empty()) continue;
        // Parameters after the token; the quality is the one named q.
        for (++pieces; pieces != std::default_sentinel; ++pieces) {
            const auto parameter = text::trim(*pieces, text::kListBlanks);
            if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=')
                continue;
            const auto quality = text::trim(parameter.substr(2), text::kListBlanks);
            entry.refused = !quality.empty() && quality.find_first_not_of("0.") == std::string_view::npos;
            entry.quality = entry.refused ? 0 : thousandths(quality);
        }
        items.push_back(entry);
    }
    return items;
}

} // namespace http
