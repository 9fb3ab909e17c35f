// The OData names and types of columns; see odata.h.
#include "json/odata.h"

#include "text/utf8.h"

#include <algorithm>
#include <charconv>

namespace json::odata {
namespace {

// Counted in characters, not bytes: 128 letters such as "Ç" take 256 bytes of UTF-8 and still fit.
constexpr std::size_t kMaxIdentifier = 128;

bool is_ascii_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter that may begin a name.
bool starts_name(char32_t c) {
    return is_ascii_letter(c) || c == '_' || c == 0xAA || c == 0xBA ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool continues_name(char32_t c) {
    return starts_name(c) || (c >= '0' && c <= '9');
}

// The base name of a type ("decimal" of "decimal(18,2)") and the numbers within its parentheses.
struct TypeText {
    // A view into the string given to read_type, so it is good only as long as that string.
    std::string_view base;
    std::vector<std::int64_t> numbers;
    bool unbounded = false; // "(max)"
};

// "decimal(18,2)" gives the base "decimal" and the numbers 18 and 2. For "varchar(max)" the number
// loop stops at the "m", which leaves `numbers` empty and only `unbounded` set.
TypeText read_type(std::string_view type) {
    TypeText t;
    const auto open = type.find('(');
    // Without a parenthesis `open` is npos, and the base is the whole text.
    t.base = type.substr(0, open);
    if (open == std::string_view::npos) return t;
    std::string_view rest = type.substr(open + 1);
    rest = rest.substr(0, rest.find(')'));
    if (rest == "max") t.unbounded = true;
    while (!rest.empty()) {
        std::int64_t n = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        // Text that is no number, or one too large for 64 bits, ends the reading; the numbers
        // before it are kept.
        if (error != std::errc()) break;
        t.numbers.push_back(n);
        // A successful from_chars has consumed at least one digit, so each pass shortens `rest`
        // and the loop ends.
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
    }
    return t;
}

// The length for EdmType::max_length, where 0 means unbounded: "varchar(50)" gives 50, while
// "varchar(max)" and a type without a number give 0.
std::int64_t bound(const TypeText& t) {
    return t.unbounded || t.numbers.empty() ? 0 : t.numbers.front();
}

} // namespace

// The kind picks the case; the base name is consulted only where one kind covers several Edm
// types. An empty result means Edm.String, the default of EdmType.
EdmType edm_type(const db::Column& column) {
    if (column.kind_per_row) return {};
    const TypeText t = read_type(column.type);
    switch (column.kind) {
    case db::TypeKind::integer:
        if (t.base == "tinyint" || t.base == "smallint") return {Edm::int16};
        if (t.base == "int" || t.base == "integer") return {Edm::int32};
        // Any other integer type gets the widest one, so no value can fall outside its declared
        // range.
        return {Edm::int64};
    case db::TypeKind::decimal:
        // Tested before the numbers are used: the 53 of "float(53)" would otherwise be declared as
        // a decimal precision.
        if (t.base == "float" || t.base == "double precision") return {Edm::double_};
        // The money types carry no numbers in their text, so without these two lines they would be
        // declared with the 18 and 0 below, losing their four decimals.
        if (t.base == "money") return {Edm::decimal, 19, 4};
        if (t.base == "smallmoney") return {Edm::decimal, 10, 4};
        if (t.numbers.empty()) return {Edm::decimal, 18, 0};
        return {Edm::decimal, static_cast<int>(t.numbers[0]),
                t.numbers.size() > 1 ? static_cast<int>(t.numbers[1]) : 0};
    case db::TypeKind::real:
        return {Edm::single};
    case db::TypeKind::fixed_text:
    case db::TypeKind::text:
        return {Edm::string, 0, 0, bound(t)};
    case db::TypeKind::guid:
        return {Edm::guid};
    case db::TypeKind::bit:
        return {Edm::boolean};
    case db::TypeKind::date:
        return {Edm::date};
    case db::TypeKind::time:
        return {Edm::time_of_day};
    case db::TypeKind::date_time:
        return {Edm::date_time_offset};
    case db::TypeKind::image:
        return {Edm::binary};
    case db::TypeKind::binary:
        // A rowversion is eight bytes long, though its type text does not say so.
        return {Edm::binary, 0, 0, t.base == "rowversion" || t.base == "timestamp" ? 8 : bound(t)};
    case db::TypeKind::unknown:
        break;
    }
    return {};
}

std::string_view edm_name(Edm edm) {
    switch (edm) {
    case Edm::int16:
        return "Edm.Int16";
    case Edm::int32:
        return "Edm.Int32";
    case Edm::int64:
        return "Edm.Int64";
    case Edm::decimal:
        return "Edm.Decimal";
    case Edm::double_:
        return "Edm.Double";
    case Edm::single:
        return "Edm.Single";
    case Edm::string:
        return "Edm.String";
    case Edm::boolean:
        return "Edm.Boolean";
    case Edm::date:
        return "Edm.Date";
    case Edm::time_of_day:
        return "Edm.TimeOfDay";
    case Edm::date_time_offset:
        return "Edm.DateTimeOffset";
    case Edm::guid:
        return "Edm.Guid";
    case Edm::binary:
        return "Edm.Binary";
    }
    // Every enumerator returns above; this is reached only by a value outside the enumeration.
    return "Edm.String";
}

// Decodes one character per pass, so `characters` is also the position that decides which rule
// applies. An empty name and ill-formed UTF-8 are refused.
bool is_identifier(std::string_view name) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size(); ++characters) {
        const auto c = text::decode(name.substr(at));
        if (!c.valid || !(characters == 0 ? starts_name(c.value) : continues_name(c.value))) return false;
        at += c.length;
    }
    return characters > 0 && characters <= kMaxIdentifier;
}

// Result i belongs to names[i]: the row encoder looks names up by column index, so even an empty
// name must yield an entry.
std::vector<std::string> property_names(const std::vector<std::string_view>& names) {
    std::vector<std::string> properties;
    properties.reserve(names.size());
    for (const auto name : names) {
        std::string property;
        if (is_identifier(name)) {
            property = name;
        } else {
            std::size_t characters = 0;
            for (std::size_t at = 0; at < name.size() && characters < kMaxIdentifier; ++characters) {
                const auto c = text::decode(name.substr(at));
                // Moves on for ill-formed input too, so the loop relies on decode reporting a
                // length of at least one.
                at += c.length;
                // The first character is still judged by itself after the prefix: "2nd" becomes
                // "_2nd", and " x" becomes "__x", its blank being replaced as well. The prefix
                // counts towards the 128.
                if (characters == 0 && !starts_name(c.value)) {
                    property += '_';
                    if (++characters == kMaxIdentifier) break;
                }
                if (c.valid && continues_name(c.value))
                    text::append_utf8(property, c.value);
                else
                    property += '_';
            }
            // Only an empty column name gets here with nothing written.
            if (property.empty()) property.push_back('_');
        }
        // Names are told apart exactly; a name taken already gets the first free number.
        if (std::ranges::find(properties, property) != properties.end()) {
            // Each try starts from the unnumbered name and is checked against all names given so
            // far: columns "A", "A", "A_2" become "A", "A_2", "A_2_2".
            for (int n = 2;; ++n) {
                std::string numbered = property;
                numbered.append("_").append(std::to_string(n));
                if (std::ranges::find(properties, numbered) == properties.end()) {
                    property = numbered;
                    break;
                }
            }
        }
        properties.push_back(std::move(property));
    }
    return properties;
}

} // namespace json::odata
