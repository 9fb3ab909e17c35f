// Reading Accept-style lists; see negotiation.h.
#include "http/negotiation.h"

namespace http {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::vector<ListItem> header_list(std::string_view value) {
    std::vector<ListItem> items;
    for (std::size_t start = 0; start <= value.size();) {
        const auto comma = value.find(',', start);
        const auto item = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        start = comma == std::string_view::npos ? value.size() + 1 : comma + 1;
        const auto semicolon = item.find(';');
        ListItem entry{trimmed(item.substr(0, semicolon)), false};
        if (entry.token.empty()) continue;
        // Parameters after the token; the quality is the one named q.
        for (auto rest = semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
             !rest.empty();) {
            const auto next = rest.find(';');
            const auto parameter = trimmed(rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
            if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
            const auto quality = trimmed(parameter.substr(2));
            entry.refused = !quality.empty() && quality.find_first_not_of("0.") == std::string_view::npos;
        }
        items.push_back(entry);
    }
    return items;
}

} // namespace http
