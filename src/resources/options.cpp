// Reading the list options of a query; see options.h.
#include "resources/options.h"

#include "db/query.h"
#include "http/negotiation.h"
#include "resources/texts.h"
#include "text/split.h"
#include "text/trim.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {
namespace {

// The comma-separated items of an option, each without its surrounding blanks; none may be empty.
std::vector<std::string_view> items(std::string_view option, std::string_view value) {
    std::vector<std::string_view> list;
    for (const auto piece : text::split(value, ',')) {
        const auto item = text::trim(piece, text::kListBlanks);
        if (item.empty()) throw BadOption(std::string(option) + ": a column name is missing");
        list.push_back(item);
    }
    return list;
}

// A whole number from `low` to `high`, written in decimal digits only.
std::int64_t whole_number(std::string_view option, std::string_view value, std::int64_t low,
                          std::int64_t high) {
    const auto fail = [&]() -> BadOption {
        return BadOption(std::string(option) + " must be a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high));
    };
    if (value.empty()) throw fail();
    // Leading zeros do not make a number bigger; 18 digits cannot overflow.
    const auto first = value.find_first_not_of('0');
    if (first != std::string_view::npos) value.remove_prefix(first);
    if (value.size() > 18) throw fail();
    std::int64_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') throw fail();
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) throw fail();
    return number;
}

// Compares each name with those before it, ignoring case, so "Name,name" is refused.
void no_repeats(std::string_view option, const std::vector<std::string_view>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (boost::beast::iequals(names[i], names[j]))
                throw BadOption(std::string(option) + ": the column \"" + std::string(names[i]) +
                                "\" is named twice");
}

constexpr std::string_view kOptions[] = {texts::kSelectOption, texts::kOrderByOption,  texts::kTopOption,
                                         texts::kSkipOption,   texts::kFilterOption,   texts::kFormatOption,
                                         texts::kCountOption,  texts::kSkipTokenOption};

// The option `name` stands for, in its own spelling, when it names one in any case; refuses the system
// options of OData that lists do not take; empty for any other name.
std::string_view option_named(std::string_view name) {
    for (const auto option : kOptions)
        if (boost::beast::iequals(name, option)) return option;
    for (const auto option : kUnsupportedOptions)
        if (boost::beast::iequals(name, option)) throw BadOption(std::string(name) + " is not supported");
    return {};
}

// Refuses an option given more than once, in any case: the dictionary keeps only the last of equal names.
void no_repeated_options(const http::QueryDict& query, std::string_view query_string) {
    std::vector<std::string_view> seen;
    const auto see = [&](std::string_view name) {
        const auto option = option_named(name);
        if (option.empty()) return;
        if (std::ranges::find(seen, option) != seen.end())
            throw BadOption(std::string(option) + " is given more than once");
        seen.push_back(option);
    };
    if (query_string.empty()) {
        for (auto it = query.lower_bound("$"); it != query.end() && it->first.starts_with('$'); ++it)
            see(it->first);
        return;
    }
    http::for_each_query_pair(query_string, [&](const std::string& name, const std::string&) {
        if (name.starts_with('$')) see(name);
    });
}

} // namespace

ListOptions read_options(const http::QueryDict& query, std::string_view query_string, std::int64_t max_top) {
    ListOptions options;
    const auto first = query.lower_bound("$");
    if (first == query.end() || !first->first.starts_with('$')) return options;
    no_repeated_options(query, query_string);
    // Options sort first in the dictionary ("$" is below every letter and digit), so only its start is read.
    for (auto it = first; it != query.end() && it->first.starts_with('$'); ++it) {
        const std::string_view name = option_named(it->first);
        const std::string_view value = it->second;
        if (name == texts::kSelectOption) {
            const auto names = items(name, value);
            no_repeats(name, names);
            options.select.assign(names.begin(), names.end());
        } else if (name == texts::kOrderByOption) {
            const auto names = items(name, value);
            for (const auto item : names) {
                OrderColumn column{std::string(item), false};
                if (const auto blank = item.find_last_of(text::kListBlanks);
                    blank != std::string_view::npos) {
                    const auto direction = item.substr(blank + 1);
                    if (boost::beast::iequals(direction, "desc"))
                        column.descending = true;
                    else if (!boost::beast::iequals(direction, "asc"))
                        throw BadOption(std::string(name) + ": \"" + std::string(item) +
                                        "\" must be a column name, followed by asc or desc or nothing");
                    column.name = text::trim(item.substr(0, blank), text::kListBlanks);
                }
                options.order.push_back(std::move(column));
            }
            std::vector<std::string_view> ordered;
            for (const auto& column : options.order)
                ordered.push_back(column.name);
            no_repeats(name, ordered);
        } else if (name == texts::kTopOption) {
            options.top = static_cast<int>(whole_number(name, value, 1, max_top));
        } else if (name == texts::kSkipOption) {
            options.skip = whole_number(name, value, 0, kMaxSkip);
        } else if (name == texts::kSkipTokenOption) {
            options.skip_token = value; // read by the model, against the list's order
        } else if (name == texts::kFilterOption) {
            options.filter = value; // parsed by the model, against the columns the list answers
        } else if (name == texts::kFormatOption) {
            if (value != "csv" && value != "json")
                throw BadOption(std::string(name) + " must be csv or json");
            options.csv = value == "csv";
            continue;
        } else if (name == texts::kCountOption) {
            if (value != "true" && value != "false")
                throw BadOption(std::string(name) + " must be true or false");
            options.count = value == "true";
        } else {
            continue; // not an option: ignored, as any other name that is no filter
        }
        options.given = true;
    }
    return options;
}

bool accepts_csv(std::string_view accept) {
    // The quality of CSV, named; of JSON, named or else through the most specific range that holds it.
    std::optional<http::ListItem> csv, json, json_range;
    bool csv_first = false;
    for (const auto& item : http::header_list(accept)) {
        if (boost::beast::iequals(item.token, "text/csv")) {
            if (!csv) csv_first = !json;
            if (!csv) csv = item;
        } else if (boost::beast::iequals(item.token, "application/json")) {
            if (!json) json = item;
        } else if (boost::beast::iequals(item.token, "application/*") ||
                   (item.token == "*/*" && !(json_range && json_range->token != "*/*"))) {
            json_range = item;
        }
    }
    if (!csv || csv->refused) return false;
    const int json_quality = json ? json->quality : json_range ? json_range->quality : 0;
    if (csv->quality != json_quality) return csv->quality > json_quality;
    // Equally preferred: the one named first, and CSV over JSON given only by a range.
    return !json || csv_first;
}

std::string with_page_parameter(std::string_view target, std::initializer_list<std::string_view> dropped,
                                std::string_view name, std::string_view value) {
    const auto question = target.find('?');
    std::string next(target.substr(0, question));
    char separator = '?';
    if (question != std::string_view::npos) {
        for (const auto part : text::split(target.substr(question + 1), '&')) {
            if (part.empty()) continue;
            const auto part_name = http::percent_decode_lenient(part.substr(0, part.find('=')));
            if (std::ranges::any_of(dropped,
                                    [&](std::string_view d) { return boost::beast::iequals(part_name, d); }))
                continue;
            next += separator;
            next += part;
            separator = '&';
        }
    }
    next += separator;
    next.append(name).append("=").append(value);
    return next;
}

std::string next_page_target(std::string_view target, std::int64_t skip) {
    return with_page_parameter(target, {texts::kSkipOption}, texts::kSkipOption, std::to_string(skip));
}

std::string continued_target(std::string_view target, std::string_view token) {
    return with_page_parameter(target, {texts::kSkipOption, texts::kSkipTokenOption}, texts::kSkipTokenOption,
                               token);
}

} // namespace resources
