// The continuation tokens of $skiptoken; see continuation.h.
//
// A token is the base64url form (RFC 4648, no padding) of: the order's digest (16 hexadecimal digits),
// then one value per ordering, each "n" (null), "i" and an integer and ";", or "t", the byte length, ":"
// and the bytes of a text.
#include "resources/continuation.h"

#include "resources/options.h"
#include "resources/texts.h"
#include "text/utf8.h"
#include "json/values.h"

#include <boost/beast/core/detail/base64.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace resources {
namespace {

using db::TypeKind;

// The length is compared first, so text that is too short or too long fails even when all of it is
// digits.
bool is_digits(std::string_view text, std::size_t count) {
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers pass at most four characters that is_digits has accepted, so the value fits an int and
// the conversion's error can go unread.
int number_of(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// "YYYY-MM-DD", a day of the calendar.
bool is_date(std::string_view text) {
    // The size test comes first because the indexing and substr calls after it rely on ten
    // characters being there.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !is_digits(text.substr(0, 4), 4) ||
        !is_digits(text.substr(5, 2), 2) || !is_digits(text.substr(8, 2), 2))
        return false;
    // The digits alone do not make a date: "2024-02-30" passes the test above, and ok() turns it
    // down because February 2024 ends on the 29th.
    const std::chrono::year_month_day day{
        std::chrono::year(number_of(text.substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(number_of(text.substr(5, 2)))),
        std::chrono::day(static_cast<unsigned>(number_of(text.substr(8, 2))))};
    return day.ok();
}

// "hh:mm", then optionally ":ss" and a fraction of at most 9 digits.
bool is_time(std::string_view text) {
    if (text.size() < 5 || text[2] != ':' || !is_digits(text.substr(0, 2), 2) ||
        !is_digits(text.substr(3, 2), 2) || number_of(text.substr(0, 2)) > 23 ||
        number_of(text.substr(3, 2)) > 59)
        return false;
    // Each part is cut off once checked: "12:30:45.123" leaves ":45.123" here and ".123" after the
    // seconds.
    text.remove_prefix(5);
    if (text.empty()) return true;
    if (text.size() < 3 || text[0] != ':' || !is_digits(text.substr(1, 2), 2) ||
        number_of(text.substr(1, 2)) > 59)
        return false;
    text.remove_prefix(3);
    if (text.empty()) return true;
    // The size counts the point too, so 2 to 10 characters mean one to nine digits; a bare "."
    // fails.
    return text[0] == '.' && text.size() >= 2 && text.size() <= 10 &&
           is_digits(text.substr(1), text.size() - 1);
}

// A date alone counts as a date and time. Otherwise a space or "T" stands at index 10 and the rest
// must pass is_time, so "2024-01-31 08:15" is taken and a zone suffix is not.
bool is_date_time(std::string_view text) {
    if (text.size() == 10) return is_date(text);
    return text.size() > 11 && (text[10] == ' ' || text[10] == 'T') && is_date(text.substr(0, 10)) &&
           is_time(text.substr(11));
}

// Empty text passes; is_guid calls this only on pieces whose length it has already fixed.
bool is_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// 8-4-4-4-12 hexadecimal digits, in braces or not.
bool is_guid(std::string_view text) {
    // Only this function's view loses the braces; the text that is bound keeps them.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return false;
    for (const std::size_t dash : {8u, 13u, 18u, 23u})
        if (text[dash] != '-') return false;
    return is_hex(text.substr(0, 8)) && is_hex(text.substr(9, 4)) && is_hex(text.substr(14, 4)) &&
           is_hex(text.substr(19, 4)) && is_hex(text.substr(24));
}

// A decimal number as a database or std::to_chars writes it: a sign, digits, a fraction, an exponent.
bool is_number(std::string_view text) {
    std::size_t i = 0;
    // Moves i past a run of digits and tells whether there was at least one, so "5." and "1e" are
    // refused where the digits should follow.
    const auto digits = [&] {
        const auto from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Anything left over, such as a second point or a space, fails here, as does a number longer
    // than 64 characters.
    return i == text.size() && text.size() <= 64;
}

// Whether a text value suits a column of `kind`, as the statement will bind it.
bool fits(TypeKind kind, std::string_view text) {
    // The token's writer and its reader both go through this test, so a text the reader would
    // refuse never gets into a next link. Integers and bits fall to the default because they
    // travel under the "i" tag, not as text.
    switch (kind) {
    case TypeKind::decimal:
    case TypeKind::real:
        return is_number(text);
    case TypeKind::date:
        return is_date(text);
    case TypeKind::time:
        return is_time(text);
    case TypeKind::date_time:
        return is_date_time(text);
    case TypeKind::guid:
        return is_guid(text);
    case TypeKind::text:
    case TypeKind::fixed_text:
        return text::is_valid_utf8(text) && text.find('\0') == std::string_view::npos;
    default:
        return false;
    }
}

bool integer_kind(TypeKind kind) {
    return kind == TypeKind::integer || kind == TypeKind::bit;
}

// FNV-1a over the order's columns, directions, case rules and kinds: a token made for another order does
// not fit this one.
std::string digest(const std::vector<db::Ordering>& order) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](std::string_view bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    };
    for (const auto& o : order) {
        add(o.column);
        // The zero byte ends the column's name, so that its last letters cannot run into the
        // flags. The kind goes in by its enumerator's position: reordering TypeKind changes the
        // digests, and tokens already handed out are then refused.
        const char parts[] = {'\0', o.descending ? 'd' : 'a', o.caseless ? 'c' : 'b',
                              static_cast<char>('A' + static_cast<int>(o.kind))};
        add(std::string_view(parts, sizeof parts));
    }
    static constexpr char hex[] = "0123456789abcdef";
    // Filled from the right, lowest four bits last, with leading zeros kept: read_continuation
    // cuts off exactly 16 characters.
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        out[static_cast<std::size_t>(i)] = hex[hash & 0xF];
    return out;
}

std::optional<std::string> from_base64url(std::string_view text) {
    namespace b64 = boost::beast::detail::base64;
    // Base64 turns three bytes into four characters, and a remainder of one or two bytes into two
    // or three; a single character over can hold no whole byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string padded(text); // in the standard alphabet, unpadded
    for (auto& c : padded) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    }
    // Room for the full groups and a partial one: 6 characters give 1 * 3 + 3 = 6 bytes of room
    // for the 4 that are decoded.
    std::string out(padded.size() / 4 * 3 + 3, '\0');
    const auto [written, read] = b64::decode(out.data(), padded.data(), padded.size());
    if (read != padded.size()) return std::nullopt;
    // The last character can carry spare bits that decoding drops: "QQ" and "QR" both decode to
    // "A", but only "QQ" is what encoding gives back.
    out.resize(written);
    // The canonical form only: one token per content.
    if (json::base64url(out) != text) return std::nullopt;
    return out;
}

// A number's text that reads back as the very value the row holds: the cell's own text when it does, else
// the shortest text of its double that does.
std::string exact_number(db::Statement& row, int index) {
    std::string text(row.text(index));
    const double value = row.real(index);
    // An infinity or NaN yields empty text, which fits() then refuses, so the row gets no token.
    if (!std::isfinite(value)) return {};
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Keeping the cell's text preserves decimal digits beyond a double's precision. It is replaced
    // when it reads back as another value, or when is_number would refuse it: ".5" parses as 0.5
    // but lacks the leading digit, so "0.5" is written instead.
    if (error == std::errc{} && end == text.data() + text.size() && parsed == value && is_number(text))
        return text;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return written.ec == std::errc{} ? std::string(buffer, written.ptr) : std::string();
}

[[noreturn]] void refuse(std::string_view why) {
    throw BadOption(std::string(texts::kSkipTokenOption) + ": " + std::string(why));
}

} // namespace

bool can_continue(const std::vector<db::Ordering>& order) {
    // An empty order names no place in the list, and all_of would be true for it, hence the
    // separate test.
    return !order.empty() && std::all_of(order.begin(), order.end(), [](const db::Ordering& o) {
        switch (o.kind) {
        case TypeKind::integer:
        case TypeKind::bit:
        case TypeKind::decimal:
        case TypeKind::real:
        case TypeKind::date:
        case TypeKind::time:
        case TypeKind::date_time:
        case TypeKind::guid:
        case TypeKind::text:
        case TypeKind::fixed_text:
            return true;
        default:
            return false;
        }
    });
}

std::string continuation_token(db::Statement& row, const std::vector<db::Ordering>& order,
                               const std::vector<int>& columns) {
    // With an empty token next_target falls back to an address that counts rows by offset.
    if (!can_continue(order) || columns.size() != order.size()) return {};
    std::string payload = digest(order);
    // For a text "SP" and then an integer 42 the digest is followed by "t2:SPi42;".
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int index = columns[i];
        if (row.is_null(index)) {
            payload += 'n';
            continue;
        }
        const auto kind = order[i].kind;
        if (integer_kind(kind)) {
            payload.append("i").append(std::to_string(row.integer(index))).append(";");
            continue;
        }
        const std::string text = kind == TypeKind::decimal || kind == TypeKind::real
                                     ? exact_number(row, index)
                                     : std::string(row.text(index));
        if (!fits(kind, text)) return {};
        // The length goes before the text because the text itself may hold ":" or ";"; it counts
        // bytes, not characters.
        payload.append("t").append(std::to_string(text.size())).append(":").append(text);
    }
    auto token = json::base64url(payload);
    return token.size() <= kMaxSkipTokenBytes ? token : std::string();
}

std::vector<std::optional<db::Binding>> read_continuation(std::string_view token,
                                                          const std::vector<db::Ordering>& order) {
    // The length is checked before decoding, so an oversized token costs no work. The lines below
    // count on refuse() never returning.
    if (token.empty() || token.size() > kMaxSkipTokenBytes) refuse("not a continuation of this list");
    const auto decoded = from_base64url(token);
    if (!decoded) refuse("not a continuation of this list");
    // A view into decoded, which must stay alive and unchanged until the values have been copied
    // out.
    std::string_view rest = *decoded;
    // The digest vouches for the order only, not for the values after it, so each of those is
    // parsed and checked afresh below.
    if (!can_continue(order) || !rest.starts_with(digest(order)))
        refuse("the token does not continue this list's order");
    rest.remove_prefix(16);
    std::vector<std::optional<db::Binding>> values;
    for (const auto& o : order) {
        if (rest.empty()) refuse("the token does not continue this list's order");
        const char tag = rest.front();
        rest.remove_prefix(1);
        if (tag == 'n') {
            values.emplace_back(std::nullopt);
            continue;
        }
        // The tag must agree with the column's kind: integers and bits take "i", the other kinds
        // "t", and either may be null.
        if (tag == 'i' && integer_kind(o.kind)) {
            const auto end = rest.find(';');
            std::int64_t value = 0;
            const auto digits = rest.substr(0, end);
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // A missing ";" is caught here, before end + 1 is used to move on. The stop test
            // refuses "i12x;", where only the first digits were read.
            if (end == std::string_view::npos || digits.empty() || error != std::errc{} ||
                stop != digits.data() + digits.size())
                refuse("the token does not continue this list's order");
            values.emplace_back(db::Binding{true, value, {}});
            rest.remove_prefix(end + 1);
            continue;
        }
        if (tag != 't' || integer_kind(o.kind)) refuse("the token does not continue this list's order");
        const auto colon = rest.find(':');
        std::size_t length = 0;
        const auto digits = rest.substr(0, colon);
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        // The colon is tested first, since the subtraction means something only when there is one.
        // Comparing the length with what remains, rather than adding it to a position, cannot
        // overflow for a huge stated length.
        if (colon == std::string_view::npos || digits.empty() || error != std::errc{} ||
            stop != digits.data() + digits.size() || rest.size() - colon - 1 < length)
            refuse("the token does not continue this list's order");
        const auto text = rest.substr(colon + 1, length);
        if (!fits(o.kind, text)) refuse("the token does not continue this list's order");
        values.emplace_back(db::Binding{false, 0, std::string(text)});
        rest.remove_prefix(colon + 1 + length);
    }
    // Bytes left after the last ordering's value mean that the token holds more than this order
    // asks for.
    if (!rest.empty()) refuse("the token does not continue this list's order");
    return values;
}

} // namespace resources
