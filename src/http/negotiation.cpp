// Reading Accept-style lists; see negotiation.h.
#include "http/negotiation.h"

#include "text/trim.h"

namespace http {
// Items come back in the order written, not sorted by quality. Their tokens are views, so the
// header text must outlive the list.
std::vector<ListItem> header_list(std::string_view value) {
    std::vector<ListItem> items;
    for (std::size_t start = 0; start <= value.size();) {
        const auto comma = value.find(',', start);
        const auto item = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Without a further comma, start moves past the size and ends the loop. After a trailing
        // comma it equals the size, giving one empty item that is skipped below.
        start = comma == std::string_view::npos ? value.size() + 1 : comma + 1;
        const auto semicolon = item.find(';');
        ListItem entry{text::trim(item.substr(0, semicolon), text::kListBlanks), false};
        if (entry.token.empty()) continue;
        // Parameters after the token; the quality is the one named q.
        for (auto rest = semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
             !rest.empty();) {
            const auto next = rest.find(';');
            const auto parameter = text::trim(rest.substr(0, next), text::kListBlanks);
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
            if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
            const auto quality = text::trim(parameter.substr(2), text::kListBlanks);
            // Refused only if the quality consists of zeros and dots: "0.000" is, "0.001" and an
            // empty value are not. If q is repeated, the last one decides.
            entry.refused = !quality.empty() && quality.find_first_not_of("0.") == std::string_view::npos;
        }
        items.push_back(entry);
    }
    return items;
}

} // namespace http
