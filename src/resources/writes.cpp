// The check of a write's body against the resource's columns; see writes.h.
#include "resources/writes.h"

#include "text/ascii.h"

#include <boost/beast/core/string.hpp>
#include <boost/json/serialize.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace resources {
namespace {

using boost::beast::iequals;

// Puts all problems in one message, parted by "; ", so two of them read "The body cannot be
// written: A; B". BadWrite passes the result to std::runtime_error.
std::string join(const std::vector<std::string>& problems) {
    std::string text = "The body cannot be written: ";
    for (std::size_t i = 0; i < problems.size(); ++i)
        text.append(i == 0 ? "" : "; ").append(problems[i]);
    return text;
}

// Reads exactly `count` decimal digits starting at `from`; signs and blanks are refused. The value
// gathers in an int without an overflow check, so callers must keep `count` small: the longest run
// asked for here is a second's fraction of a few digits.
bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    if (from + count > text.size()) return false;
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD", a day that exists.
bool valid_date(std::string_view text, int& year) {
    int month = 0, day = 0;
    // The length and the dashes are tested first, and the month's range before it serves as an
    // index into kDays below.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, year) ||
        !digits(text, 5, 2, month) || !digits(text, 8, 2, day) || year < 1 || month < 1 || month > 12 ||
        day < 1)
        return false;
    // February stands at 29 here, and the leap test in the return line takes the 29th away in
    // common years: 2000-02-29 passes (divisible by 400), 1900-02-29 does not.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] && (month != 2 || day <= 28 || leap);
}

// "hh:mm[:ss[.f]]" with at most `fraction` digits of a second.
bool valid_time(std::string_view text, int fraction) {
    int hours = 0, minutes = 0, seconds = 0;
    if (text.size() < 5 || text[2] != ':' || !digits(text, 0, 2, hours) || !digits(text, 3, 2, minutes) ||
        hours > 23 || minutes > 59)
        return false;
    if (text.size() == 5) return true;
    // Lengths 6 and 7 fall out here, so a time has either no seconds or two full digits of them.
    if (text.size() < 8 || text[5] != ':' || !digits(text, 6, 2, seconds) || seconds > 59) return false;
    if (text.size() == 8) return true;
    int ignored = 0;
    // At least 9 characters are left at this point, so the subtraction cannot wrap. "12:30:00."
    // gives a count of 0 and is refused for having a point without digits.
    const auto count = text.size() - 9;
    return text[8] == '.' && count >= 1 && static_cast<int>(count) <= fraction &&
           digits(text, 9, count, ignored);
}

bool valid_guid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The dashes of the 8-4-4-4-12 form. The next test works both ways: a dash anywhere else
        // fails just as a missing one does.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        // The cast is needed because std::isxdigit is undefined for negative values, which a plain
        // char holds for bytes of non-ASCII text.
        if (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The digits of a decimal number written "-123.45": before and after the point, both within
// precision and scale.
bool fits_decimal(std::string_view text, int precision, int scale) {
    // One leading sign is dropped, as it takes up no digit of the precision.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const auto point = text.find('.');
    auto whole = text.substr(0, point);
    auto fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // ".5" and "5." both pass, while an empty text, a lone sign or a lone point has no digit at
    // all. A second point ends up in the fraction and fails the digit test below.
    if (whole.empty() && fraction.empty()) return false;
    for (const char c : whole)
        if (c < '0' || c > '9') return false;
    for (const char c : fraction)
        if (c < '0' || c > '9') return false;
    // Zeros that do not change the value are not counted. With precision 5 and scale 2, "0123.450"
    // becomes 123 and 45 and fits, whereas "1234.5" has four whole digits where only 5 - 2 = 3 are
    // allowed.
    while (!whole.empty() && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    return static_cast<int>(fraction.size()) <= scale && static_cast<int>(whole.size()) <= precision - scale;
}

// The fixed form of a number, as short as reads back the same.
std::string fixed(double value) {
    // Fixed notation of a double can run to more than 300 characters, for very large as well as
    // very small values, and the buffer has room for them, since the result's error code is not
    // looked at.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "São" is 3 characters although
// it takes 4 bytes.
std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

struct Range {
    std::int64_t low, high;
};

// An empty result means that the column sets no limit narrower than std::int64_t.
std::optional<Range> integer_range(std::string_view type) {
    if (type == "tinyint") return Range{0, 255};
    if (type == "smallint") return Range{-32768, 32767};
    if (type == "int")
        return Range{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    return std::nullopt; // bigint, SQLite's integer
}

// The binding of one member's value for its column, or a problem (the text after the member's name).
std::optional<std::string> check_value(const WritableColumn& target, const boost::json::value& value,
                                       const db::SqlDialect& dialect, db::Binding& out) {
    const auto& facts = target.facts;
    // Handled before the switch, so null follows the same rule for every kind of column, the
    // binary ones included.
    if (value.is_null()) {
        if (!facts.nullable) return "may not be null";
        out.is_null = true;
        return std::nullopt;
    }
    // The view points into `value` and is empty for anything but a JSON string; what is kept of it
    // is copied into `out`.
    const auto text_of = [&value]() -> std::optional<std::string_view> {
        if (!value.is_string()) return std::nullopt;
        return std::string_view(value.get_string());
    };
    switch (target.column.kind) {
    case db::TypeKind::integer: {
        std::int64_t number = 0;
        // A number written as 3.0 arrives as a double and is taken as 3; 3.5 is refused. The bound
        // of 9e15 lies just below 2^53, up to which a double holds every whole number exactly.
        // Unsigned values beyond std::int64_t match neither branch and are refused.
        if (value.is_int64()) {
            number = value.get_int64();
        } else if (value.is_double() && std::trunc(value.get_double()) == value.get_double() &&
                   std::abs(value.get_double()) < 9e15) {
            number = static_cast<std::int64_t>(value.get_double());
        } else {
            return "must be a whole number";
        }
        if (const auto range = integer_range(facts.type);
            range && (number < range->low || number > range->high))
            return "must be a whole number from " + std::to_string(range->low) + " to " +
                   std::to_string(range->high);
        out.is_integer = true;
        out.integer = number;
        return std::nullopt;
    }
    case db::TypeKind::bit:
        if (value.is_bool()) {
            out.is_integer = true;
            out.integer = value.get_bool() ? 1 : 0;
            return std::nullopt;
        }
        // The numbers 0 and 1 are taken as well as false and true; 2, 1.0 or "true" are not.
        if (value.is_int64() && (value.get_int64() == 0 || value.get_int64() == 1)) {
            out.is_integer = true;
            out.integer = value.get_int64();
            return std::nullopt;
        }
        return "must be true or false";
    case db::TypeKind::decimal:
    case db::TypeKind::real: {
        // The number is bound as text, so the digits checked against precision and scale are the
        // ones sent.
        std::string number;
        if (value.is_int64()) {
            number = std::to_string(value.get_int64());
        } else if (value.is_uint64()) {
            number = std::to_string(value.get_uint64());
        } else if (value.is_double() && std::isfinite(value.get_double())) {
            // The fixed form matters because fits_decimal knows no exponent, and the shortest
            // digits matter for the scale: 0.1 stays "0.1" and does not grow a long binary tail.
            number = fixed(value.get_double());
        } else if (const auto given = text_of(); given && fits_decimal(*given, 38, 38)) {
            number = std::string(*given);
        } else {
            return "must be a number";
        }
        // A precision of 0 or less means no limit to check, and the number goes on as it is.
        if (facts.precision > 0 && !fits_decimal(number, facts.precision, facts.scale))
            return "must be a number of at most " + std::to_string(facts.precision - facts.scale) +
                   " digits before the decimal point and " + std::to_string(facts.scale) + " after it";
        out.text = std::move(number);
        return std::nullopt;
    }
    case db::TypeKind::guid: {
        auto given = text_of();
        // A GUID in braces has 36 + 2 characters; the braces are cut off before the check, and the
        // value is bound in upper case.
        if (given && given->size() == 38 && given->front() == '{' && given->back() == '}')
            given = given->substr(1, 36);
        if (!given || !valid_guid(*given)) return "must be a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)";
        out.text = text::ascii_upper(*given);
        return std::nullopt;
    }
    case db::TypeKind::date: {
        int year = 0;
        const auto given = text_of();
        if (!given || !valid_date(*given, year)) return "must be a date (YYYY-MM-DD)";
        out.text = std::string(*given);
        return std::nullopt;
    }
    case db::TypeKind::time: {
        const auto given = text_of();
        if (!given || !valid_time(*given, facts.scale > 0 ? facts.scale : 7))
            return "must be a time (hh:mm:ss)";
        out.text = std::string(*given);
        return std::nullopt;
    }
    case db::TypeKind::date_time: {
        // The list's form "YYYY-MM-DDThh:mm:ss.zzzZ", or with a blank for the T, without the Z.
        auto given = text_of();
        // Just the letter is dropped and no time is shifted. An offset such as "+02:00" stays in
        // the text and fails valid_time.
        if (given && !given->empty() && (given->back() == 'Z' || given->back() == 'z'))
            given->remove_suffix(1);
        const int fraction = facts.type == "datetime2" ? (facts.scale > 0 ? facts.scale : 7) : 3;
        int year = 0;
        // 16 characters are the shortest form, "YYYY-MM-DDThh:mm". This length test must stay
        // first, as the index 10 and the substr calls rely on it.
        if (!given || given->size() < 16 || ((*given)[10] != 'T' && (*given)[10] != ' ') ||
            !valid_date(given->substr(0, 10), year) || !valid_time(given->substr(11), fraction))
            return "must be a date and time (YYYY-MM-DDThh:mm:ss" +
                   std::string(fraction > 0 ? "[.fff]" : "") + ")";
        // `year` was filled by valid_date above; the types named here hold a narrower span of
        // years than the calendar check allows.
        if (facts.type == "datetime" && year < 1753) return "must be a date and time from the year 1753 on";
        if (facts.type == "smalldatetime" && (year < 1900 || year > 2078))
            return "must be a date and time from 1900 to 2078";
        // Date and time are handed over separately, without the T or blank between them, and the
        // dialect puts together the form its database stores.
        out.text = dialect.stored_date_time(given->substr(0, 10), given->substr(11));
        return std::nullopt;
    }
    case db::TypeKind::fixed_text:
    case db::TypeKind::text:
    case db::TypeKind::unknown: {
        if (value.is_string()) {
            out.text = std::string(value.get_string());
        } else if (target.column.kind == db::TypeKind::text && (value.is_object() || value.is_array())) {
            out.text = boost::json::serialize(value); // a column that holds JSON, as the list answers it
        } else {
            return "must be a text";
        }
        // The limit is in characters, not bytes, and also holds for serialized JSON. A size of 0
        // or less means no limit. On a refusal `out` is already filled, so the caller must drop
        // it.
        if (facts.size > 0) {
            const auto characters = code_points(out.text);
            if (characters > static_cast<std::size_t>(facts.size))
                return "must be a text of at most " + std::to_string(facts.size) + " characters";
        }
        return std::nullopt;
    }
    case db::TypeKind::image:
    case db::TypeKind::binary:
        break;
    }
    return "is binary, which is not written through the API";
}

} // namespace

BadWrite::BadWrite(const std::vector<std::string>& problems) : std::runtime_error(join(problems)) {}

// Works in two passes: the first matches and checks the body's members, the second walks the
// columns to order the values and settle those not given. Problems are gathered through both, so
// one answer names them all.
std::vector<std::pair<std::string, db::Binding>> write_values(const WriteShape& shape,
                                                              const boost::json::object& body, WriteKind kind,
                                                              const db::SqlDialect& dialect,
                                                              std::optional<std::int64_t> key) {
    std::vector<std::string> problems;
    // Runs parallel to shape.columns. An entry is set only once its member has passed every check.
    std::vector<std::optional<db::Binding>> given(shape.columns.size());
    for (const auto& member : body) {
        const std::string_view name = member.key();
        const auto quoted = std::string(1, '"').append(name).append(1, '"');
        std::size_t index = 0;
        while (index < shape.columns.size() && !iequals(shape.columns[index].column.name, name) &&
               !iequals(shape.columns[index].member_key, name))
            ++index;
        if (index == shape.columns.size()) {
            problems.push_back(quoted + " is not a column of the resource");
            continue;
        }
        const auto& target = shape.columns[index];
        // Two members can reach one column, by its name and its answered key or by spellings that
        // differ in case, such as "MARCA" and "marca".
        if (given[index]) {
            problems.push_back(quoted + " names a column given already");
            continue;
        }
        if (target.facts.generated) {
            problems.push_back(quoted + " is generated by the database");
            continue;
        }
        db::Binding binding;
        if (auto problem = check_value(target, member.value(), dialect, binding)) {
            problems.push_back(quoted + " " + *problem);
            continue;
        }
        // Repeating the path's own key is allowed, so a row can be sent back as it was read.
        // Without `key`, as for an insert, the key member is treated like any other column.
        if (key && shape.key == index && (binding.is_null || binding.integer != *key)) {
            problems.push_back(quoted + " is the key, which cannot be changed");
            continue;
        }
        given[index] = std::move(binding);
    }
    std::vector<std::pair<std::string, db::Binding>> values;
    // Walking the columns gives the values the same order whatever the order of the body's
    // members.
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const auto& column = shape.columns[i];
        // The key of an update is the path's; binary columns are never written through the API, so a
        // replace leaves them as they are.
        const bool binary =
            column.column.kind == db::TypeKind::binary || column.column.kind == db::TypeKind::image;
        if (column.facts.generated || (key && shape.key == i) || (binary && !given[i])) continue;
        if (given[i]) {
            values.emplace_back(column.column.name, std::move(*given[i]));
            continue;
        }
        // For a patch, a column not given is simply left out, so the row keeps its value.
        if (kind == WriteKind::patch) continue;
        // A NOT NULL column with a default may be missing from an insert, where the database fills
        // it in, but not from a replace, which would set it to NULL.
        const bool required =
            !column.facts.nullable && (kind == WriteKind::replace || !column.facts.has_default);
        // An insert that omits a nullable or defaulted column adds nothing here, and only a
        // replace binds an explicit NULL.
        if (required) {
            problems.push_back(std::string(1, '"').append(column.member_key).append("\" is required"));
        } else if (kind == WriteKind::replace) {
            db::Binding null;
            null.is_null = true;
            values.emplace_back(column.column.name, std::move(null));
        }
    }
    // Thrown only after both passes, so the caller gets either the complete list of values or
    // none.
    if (!problems.empty()) throw BadWrite(problems);
    return values;
}

} // namespace resources
