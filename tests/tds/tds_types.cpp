// Column types of the scripted TDS server; see tds_types.h. The token layouts follow the published TDS
// protocol description (MS-TDS): TYPE_INFO per type, fixed-length forms for NOT NULL columns, PLP chunks
// for the max types and xml, text pointers for text, ntext and image.
#include "tds/tds_types.h"

#include <array>
#include <charconv>
#include <cstring>

namespace tds {
namespace {

// SQL_Latin1_General_CP1_CI_AS: LCID 0x0409 with its flags, and sort order 52 (code page 1252).
constexpr std::string_view kCollation{"\x09\x04\xD0\x00\x34", 5};
// Sets a rowversion column apart from a binary(8) one in the metadata, as both have the wire type
// 0xAD.
constexpr std::uint16_t kTimestampUserType = 80;
constexpr std::size_t kPlpChunk = 4000;
// The total length that stands for NULL; an empty value has the total 0.
constexpr std::uint64_t kPlpNull = ~std::uint64_t{0};

// Code page 1252 at 0x80..0x9F; elsewhere it matches Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string cp1252_of_utf8(std::string_view utf8) {
    std::string out;
    // Goes through UTF-16 units. Below 0x80 and from 0xA0 to 0xFF the unit is the byte; others are
    // searched in the table, where the index gives the byte: U+2122 sits at 25 and becomes 0x80 +
    // 25 = 0x99. A character beyond U+FFFF is two units, neither of them in the table, so it
    // throws.
    for (const char16_t unit : text::to_utf16(utf8)) {
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            out += static_cast<char>(unit);
            continue;
        }
        std::size_t i = 0;
        while (i < kCp1252High.size() && kCp1252High[i] != unit)
            ++i;
        if (i == kCp1252High.size()) throw ProtocolError("text not representable in code page 1252");
        out += static_cast<char>(0x80 + i);
    }
    return out;
}

std::string utf8_of_cp1252(std::string_view bytes) {
    std::u16string units;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        units += b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return text::to_utf8(units);
}

// Types whose characters go as two-byte units; write_colmetadata doubles the declared size of the
// sized ones.
bool is_national(Type t) {
    return t == Type::NChar || t == Type::NVarChar || t == Type::NVarCharMax || t == Type::NText ||
           t == Type::Xml;
}

bool is_plp(Type t) {
    return t == Type::VarCharMax || t == Type::NVarCharMax || t == Type::VarBinaryMax || t == Type::Xml;
}

bool is_binary(Type t) {
    return t == Type::Binary || t == Type::VarBinary || t == Type::VarBinaryMax || t == Type::Image ||
           t == Type::RowVersion;
}

std::int64_t parse_int(std::string_view text) {
    std::int64_t v = 0;
    // The whole text has to be the number: "", "12x", "+5" and a value beyond 64 bits throw. The
    // narrower range of the column's type is not looked at here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size())
        throw ProtocolError("not an integer: " + std::string(text));
    return v;
}

template <typename T> T parse_float(std::string_view text) {
    T v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size())
        throw ProtocolError("not a number: " + std::string(text));
    return v;
}

// "-12.5" with scale 3 -> negative, digits "12500".
struct ScaledDigits {
    bool negative = false;
    std::string digits;
};

ScaledDigits scaled(std::string_view text, int scale) {
    ScaledDigits out;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        out.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    std::string fraction(point == std::string_view::npos ? std::string_view{} : text.substr(point + 1));
    out.digits = std::string(text.substr(0, point));
    // Extra decimals are refused rather than rounded, even zeros: "1.50" does not fit scale 1.
    if (static_cast<int>(fraction.size()) > scale) throw ProtocolError("more decimals than the scale allows");
    fraction.resize(static_cast<std::size_t>(scale), '0');
    out.digits += fraction;
    // The sign and the first point are gone by now, so anything but a digit is an error, such as
    // the second point of "1.2.3" with scale 3.
    for (const char c : out.digits)
        if (c < '0' || c > '9') throw ProtocolError("not a decimal number: " + std::string(text));
    return out;
}

// Decimal digits as a little-endian unsigned integer of `size` bytes.
std::string magnitude(std::string_view digits, std::size_t size) {
    // Each digit multiplies the number so far by ten and adds itself, carrying from byte to byte:
    // "300" in four bytes ends as 2C 01 00 00. A carry left after the last byte means that the
    // value does not fit.
    std::string bytes(size, '\0');
    for (const char d : digits) {
        unsigned carry = static_cast<unsigned>(d - '0');
        for (auto& byte : bytes) {
            const unsigned v = static_cast<unsigned char>(byte) * 10u + carry;
            byte = static_cast<char>(v & 0xFF);
            carry = v >> 8;
        }
        if (carry != 0) throw ProtocolError("decimal value too large");
    }
    return bytes;
}

std::string digits_of_magnitude(std::string_view bytes) {
    std::string le(bytes);
    std::string digits;
    // Repeated division by ten; bounded by the number of digits a 16-byte value can have.
    for (int round = 0; round < 64; ++round) {
        unsigned remainder = 0;
        bool zero = true;
        // One pass divides the number by ten from its highest byte down, and the remainder is the
        // next digit from the right. Bytes 2C 01 give 30 remainder 0, then 3 remainder 0, then 0
        // remainder 3: "300". The remainder is at most 9, so v is at most 2559 and v / 10 fits a
        // byte.
        for (auto it = le.rbegin(); it != le.rend(); ++it) {
            const unsigned v = (remainder << 8) | static_cast<unsigned char>(*it);
            *it = static_cast<char>(v / 10);
            remainder = v % 10;
            if (*it != 0) zero = false;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
        // Tested after the digit is stored, so zero gives "0" and not an empty text.
        if (zero) break;
    }
    return digits;
}

std::size_t decimal_size(int precision) {
    // One sign byte plus a magnitude of 4, 8, 12 or 16 bytes, by precision. Nine digits fit four
    // bytes, as 999999999 is below 2^32.
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

std::string hex_bytes(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.size() % 2 != 0) throw ProtocolError("odd number of hex digits");
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
        out += static_cast<char>(v);
    }
    return out;
}

std::string hex_text(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (const char c : bytes) {
        // The cast comes first because a negative char would shift to a negative index.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day is the last of its year.
    y -= m <= 2;
    // Eras are 400 years of 146097 days; y - 399 makes the division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day zero from 0000-03-01 to 1970-01-01. That date itself has y = 1969, era 4,
    // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct DateTime {
    std::int64_t year = 1900;
    unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string fraction; // digits after the point, as written
};

unsigned number_at(std::string_view s, std::size_t pos, std::size_t n) {
    if (pos + n > s.size()) throw ProtocolError("bad date or time: " + std::string(s));
    return static_cast<unsigned>(parse_int(s.substr(pos, n)));
}

void parse_time(std::string_view s, DateTime& out) {
    // Reads HH:MM, HH:MM:SS or HH:MM:SS.fraction by fixed positions; the separators are not
    // checked. In "10:20:30.5" the fraction starts at index 9.
    out.hour = number_at(s, 0, 2);
    out.minute = number_at(s, 3, 2);
    if (s.size() > 5) out.second = number_at(s, 6, 2);
    if (s.size() > 9) out.fraction = std::string(s.substr(9));
}

DateTime parse_datetime(std::string_view s, bool has_date, bool has_time) {
    DateTime out;
    if (has_date) {
        out.year = number_at(s, 0, 4);
        out.month = number_at(s, 5, 2);
        out.day = number_at(s, 8, 2);
        // The date takes ten characters, and the one after it, such as a space or a "T", is
        // skipped unread. A date alone leaves nothing for the time, which stays at midnight.
        s = s.size() > 10 ? s.substr(11) : std::string_view{};
    }
    if (has_time && !s.empty()) parse_time(s, out);
    return out;
}

// The time of day in units of 10^-scale seconds.
std::uint64_t time_units(const DateTime& t, int scale) {
    std::string fraction = t.fraction;
    // Pads or cuts, without rounding: with scale 3, "5" becomes "500" and "123456" becomes "123".
    fraction.resize(static_cast<std::size_t>(scale), '0');
    std::uint64_t units = t.hour * 3600ull + t.minute * 60ull + t.second;
    // Appends the fraction's digits to the seconds: 10:20:30.5 with scale 1 is 37230 seconds and
    // then 372305.
    for (int i = 0; i < scale; ++i)
        units = units * 10 + static_cast<unsigned>(fraction[static_cast<std::size_t>(i)] - '0');
    return units;
}

int time_size(int scale) {
    // The bytes that hold a whole day of units: 8640000 at scale 2 fits three bytes, 864000000 at
    // scale 4 fits four, and 864000000000 at scale 7 fits five.
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

// A NOT NULL column of a type with a fixed form gets a type byte of its own; the nullable form
// takes a family byte, such as 0x26 for the four integers, with a length byte to tell the size.
// The other types have one byte for both. write_colmetadata and write_value both go by this byte,
// so they have to stay in step.
std::uint8_t wire_type(const Column& c) {
    const bool fixed = !c.nullable;
    switch (c.type.type) {
    case Type::TinyInt:
        return fixed ? 0x30 : 0x26;
    case Type::SmallInt:
        return fixed ? 0x34 : 0x26;
    case Type::Int:
        return fixed ? 0x38 : 0x26;
    case Type::BigInt:
        return fixed ? 0x7F : 0x26;
    case Type::Bit:
        return fixed ? 0x32 : 0x68;
    case Type::Decimal:
        return 0x6A;
    case Type::Numeric:
        return 0x6C;
    case Type::Money:
        return fixed ? 0x3C : 0x6E;
    case Type::SmallMoney:
        return fixed ? 0x7A : 0x6E;
    case Type::Float:
        return fixed ? 0x3E : 0x6D;
    case Type::Real:
        return fixed ? 0x3B : 0x6D;
    case Type::Char:
        return 0xAF;
    case Type::VarChar:
    // The max form has the same type byte as the sized one; the size 0xFFFF in the metadata marks
    // it.
    case Type::VarCharMax:
        return 0xA7;
    case Type::Text:
        return 0x23;
    case Type::NChar:
        return 0xEF;
    case Type::NVarChar:
    case Type::NVarCharMax:
        return 0xE7;
    case Type::NText:
        return 0x63;
    case Type::UniqueIdentifier:
        return 0x24;
    case Type::Date:
        return 0x28;
    case Type::Time:
        return 0x29;
    case Type::DateTime:
        return fixed ? 0x3D : 0x6F;
    case Type::DateTime2:
        return 0x2A;
    case Type::SmallDateTime:
        return fixed ? 0x3A : 0x6F;
    case Type::Binary:
    case Type::RowVersion:
        return 0xAD;
    case Type::VarBinary:
    case Type::VarBinaryMax:
        return 0xA5;
    case Type::Image:
        return 0x22;
    case Type::Xml:
        return 0xF1;
    }
    return 0;
}

// Length of the value of a fixed-size type (also the length byte of its nullable form).
int fixed_size(Type t) {
    switch (t) {
    case Type::TinyInt:
    case Type::Bit:
        return 1;
    case Type::SmallInt:
        return 2;
    case Type::Int:
    case Type::SmallMoney:
    case Type::Real:
    case Type::SmallDateTime:
        return 4;
    case Type::BigInt:
    case Type::Money:
    case Type::Float:
    case Type::DateTime:
        return 8;
    // Callers have to leave this type out when they test for a fixed-length form: it has a size
    // but only one type byte, and so carries a length even when NOT NULL.
    case Type::UniqueIdentifier:
        return 16;
    default:
        return 0;
    }
}

void write_table_name(Bytes& out) {
    out.u8(2).us_varchar("dbo").us_varchar("T");
}

// The value's bytes without any length prefix.
std::string value_bytes(const SqlType& t, const std::string& cell) {
    Bytes b;
    switch (t.type) {
    case Type::TinyInt:
    case Type::SmallInt:
    case Type::Int:
    case Type::BigInt:
    case Type::Bit:
        // The cast keeps the two's complement bits, so -1 as an int goes as FF FF FF FF.
        b.le(static_cast<std::uint64_t>(parse_int(cell)), fixed_size(t.type));
        break;
    case Type::Decimal:
    case Type::Numeric: {
        const auto s = scaled(cell, t.scale);
        // The sign byte is 0 after a minus sign and 1 otherwise, and the magnitude fills the rest:
        // "-12.5" as decimal(5,3) goes as 00 D4 30 00 00.
        b.u8(s.negative ? 0 : 1).raw(magnitude(s.digits, decimal_size(t.precision) - 1));
        break;
    }
    case Type::Money: {
        const auto s = scaled(cell, 4);
        // Money is a count of ten-thousandths: "1500.25" is 15002500. The 64-bit value goes as two
        // 32-bit halves, the high one first, unlike a bigint.
        const auto v = static_cast<std::uint64_t>(parse_int((s.negative ? "-" : "") + s.digits));
        b.u32(static_cast<std::uint32_t>(v >> 32)).u32(static_cast<std::uint32_t>(v));
        break;
    }
    case Type::SmallMoney: {
        const auto s = scaled(cell, 4);
        b.u32(static_cast<std::uint32_t>(parse_int((s.negative ? "-" : "") + s.digits)));
        break;
    }
    case Type::Float: {
        const double v = parse_float<double>(cell);
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        b.u64(bits);
        break;
    }
    case Type::Real: {
        const float v = parse_float<float>(cell);
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        b.u32(bits);
        break;
    }
    case Type::Char:
    case Type::VarChar:
    case Type::VarCharMax:
    case Type::Text: {
        std::string bytes = cp1252_of_utf8(cell);
        // A char value has its declared length on the wire, so a short one is padded with spaces.
        if (t.type == Type::Char) bytes.resize(static_cast<std::size_t>(t.size), ' ');
        b.raw(bytes);
        break;
    }
    case Type::NChar:
    case Type::NVarChar:
    case Type::NVarCharMax:
    case Type::NText:
    case Type::Xml: {
        std::string bytes = Bytes::ucs2_bytes(cell);
        // The size counts characters of two bytes each. The literal needs its length given, since
        // a space in this encoding ends in a zero byte.
        if (t.type == Type::NChar)
            for (std::size_t i = bytes.size(); i < static_cast<std::size_t>(t.size) * 2; i += 2)
                bytes += std::string(" \0", 2);
        b.raw(bytes);
        break;
    }
    case Type::UniqueIdentifier: {
        const std::string hex = [&] {
            std::string h;
            for (const char c : cell)
                if (c != '-' && c != '{' && c != '}') h += c;
            return h;
        }();
        // "00112233-4455-6677-8899-AABBCCDDEEFF" goes as 33 22 11 00, 55 44, 77 66, and then 88 to
        // FF in order.
        const std::string raw = hex_bytes(hex);
        if (raw.size() != 16) throw ProtocolError("bad uniqueidentifier: " + cell);
        // The first three groups are little-endian numbers, the last eight bytes go as written.
        b.raw({raw.data() + 3, 1}).raw({raw.data() + 2, 1}).raw({raw.data() + 1, 1}).raw({raw.data(), 1});
        b.raw({raw.data() + 5, 1}).raw({raw.data() + 4, 1}).raw({raw.data() + 7, 1}).raw({raw.data() + 6, 1});
        b.raw(raw.substr(8));
        break;
    }
    case Type::Date: {
        const auto d = parse_datetime(cell, true, false);
        // Days since 0001-01-01, which is day 0.
        b.le(static_cast<std::uint64_t>(days_from_civil(d.year, d.month, d.day) - days_from_civil(1, 1, 1)),
             3);
        break;
    }
    case Type::Time: {
        DateTime d;
        parse_time(cell, d);
        b.le(time_units(d, t.scale), time_size(t.scale));
        break;
    }
    case Type::DateTime2: {
        const auto d = parse_datetime(cell, true, true);
        // The time goes before the date here, and its width depends on the scale, while datetime
        // below has the days first.
        b.le(time_units(d, t.scale), time_size(t.scale));
        b.le(static_cast<std::uint64_t>(days_from_civil(d.year, d.month, d.day) - days_from_civil(1, 1, 1)),
             3);
        break;
    }
    case Type::DateTime: {
        const auto d = parse_datetime(cell, true, true);
        std::string ms = d.fraction;
        ms.resize(3, '0');
        // Negative for dates before 1900; the cast to 32 bits keeps it as two's complement.
        const auto days = days_from_civil(d.year, d.month, d.day) - days_from_civil(1900, 1, 1);
        // Three hundredths of a second per tick; .123 becomes 37 ticks, shown again as .123.
        const auto ticks = (d.hour * 3600u + d.minute * 60u + d.second) * 300u +
                           (static_cast<unsigned>(parse_int(ms)) * 3u + 5u) / 10u;
        b.u32(static_cast<std::uint32_t>(days)).u32(ticks);
        break;
    }
    case Type::SmallDateTime: {
        const auto d = parse_datetime(cell, true, true);
        const auto days = days_from_civil(d.year, d.month, d.day) - days_from_civil(1900, 1, 1);
        // Days since 1900 and minutes of the day, so seconds are dropped: 10:20:45 gives 620.
        b.u16(static_cast<std::uint16_t>(days)).u16(static_cast<std::uint16_t>(d.hour * 60 + d.minute));
        break;
    }
    case Type::Binary:
    case Type::VarBinary:
    case Type::VarBinaryMax:
    case Type::Image:
    case Type::RowVersion: {
        std::string bytes = hex_bytes(cell);
        if (t.type == Type::Binary) bytes.resize(static_cast<std::size_t>(t.size), '\0');
        b.raw(bytes);
        break;
    }
    }
    return b.str();
}

void write_plp(Bytes& out, const std::string& bytes) {
    // The total length, the chunks with their own lengths, and a zero length as the end. 9000
    // bytes go as chunks of 4000, 4000 and 1000; an empty value has the total 0 and the end mark
    // alone, which differs from NULL.
    out.u64(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size(); pos += kPlpChunk) {
        const auto chunk = std::string_view(bytes).substr(pos, kPlpChunk);
        out.u32(static_cast<std::uint32_t>(chunk.size())).raw(chunk);
    }
    out.u32(0);
}

// The form chosen here has to be the one write_colmetadata announced, or the client would misread
// whatever follows. The order of the tests matters: the max types have to be caught before the
// test on the type byte, which they share with the sized ones.
void write_value(Bytes& out, const Column& c, const Cell& cell) {
    const Type t = c.type.type;
    const std::uint8_t wire = wire_type(c);
    // This form has no length field and so cannot express a NULL, hence the error.
    if (!c.nullable && fixed_size(t) != 0 && t != Type::UniqueIdentifier) {
        if (!cell) throw ProtocolError("NULL in the NOT NULL column " + c.name);
        out.raw(value_bytes(c.type, *cell));
        return;
    }
    if (is_plp(t)) {
        if (!cell) {
            out.u64(kPlpNull);
        } else {
            write_plp(out, value_bytes(c.type, *cell));
        }
        return;
    }
    if (t == Type::Text || t == Type::NText || t == Type::Image) {
        if (!cell) {
            out.u8(0);
            return;
        }
        const auto bytes = value_bytes(c.type, *cell);
        // A 16-byte text pointer and an 8-byte timestamp, both filled with fixed bytes; the
        // value's own length is the 32-bit one after them.
        out.u8(16).raw(std::string(16, '\x01')).raw(std::string(8, '\0'));
        out.u32(static_cast<std::uint32_t>(bytes.size())).raw(bytes);
        return;
    }
    // Types with a two-byte length: the character and binary types; 0xFFFF is NULL.
    if (wire == 0xAF || wire == 0xA7 || wire == 0xEF || wire == 0xE7 || wire == 0xAD || wire == 0xA5) {
        if (!cell) {
            out.u16(0xFFFF);
            return;
        }
        const auto bytes = value_bytes(c.type, *cell);
        out.u16(static_cast<std::uint16_t>(bytes.size())).raw(bytes);
        return;
    }
    // The rest has a one-byte length, 0 for NULL.
    if (!cell) {
        out.u8(0);
        return;
    }
    const auto bytes = value_bytes(c.type, *cell);
    // The longest value here is a decimal of 17 bytes, so one byte is enough for the length.
    out.u8(static_cast<std::uint8_t>(bytes.size())).raw(bytes);
}

std::string quoted(std::string_view text, bool national) {
    std::string out = national ? "N'" : "'";
    // Doubles each quote, so that O'Brien becomes N'O''Brien' as national text.
    for (const char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

} // namespace

std::string SqlType::declaration() const {
    const auto sized = [&](const char* name) { return std::string(name) + "(" + std::to_string(size) + ")"; };
    switch (type) {
    case Type::TinyInt:
        return "tinyint";
    case Type::SmallInt:
        return "smallint";
    case Type::Int:
        return "int";
    case Type::BigInt:
        return "bigint";
    case Type::Bit:
        return "bit";
    case Type::Decimal:
        return "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case Type::Numeric:
        return "numeric(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case Type::Money:
        return "money";
    case Type::SmallMoney:
        return "smallmoney";
    case Type::Float:
        return "float";
    case Type::Real:
        return "real";
    case Type::Char:
        return sized("char");
    case Type::VarChar:
        return sized("varchar");
    case Type::VarCharMax:
        return "varchar(max)";
    case Type::Text:
        return "text";
    case Type::NChar:
        return sized("nchar");
    case Type::NVarChar:
        return sized("nvarchar");
    case Type::NVarCharMax:
        return "nvarchar(max)";
    case Type::NText:
        return "ntext";
    case Type::UniqueIdentifier:
        return "uniqueidentifier";
    case Type::Date:
        return "date";
    case Type::Time:
        return "time(" + std::to_string(scale) + ")";
    case Type::DateTime:
        return "datetime";
    case Type::DateTime2:
        return "datetime2(" + std::to_string(scale) + ")";
    case Type::SmallDateTime:
        return "smalldatetime";
    case Type::Binary:
        return sized("binary");
    case Type::VarBinary:
        return sized("varbinary");
    case Type::VarBinaryMax:
        return "varbinary(max)";
    case Type::Image:
        return "image";
    case Type::RowVersion:
        return "rowversion";
    case Type::Xml:
        return "xml";
    }
    return {};
}

void write_colmetadata(Bytes& out, const std::vector<Column>& columns) {
    out.u8(0x81).u16(static_cast<std::uint16_t>(columns.size()));
    for (const auto& c : columns) {
        const Type t = c.type.type;
        out.u32(t == Type::RowVersion ? kTimestampUserType : 0);
        // fNullable, and "updateability unknown" as the server reports for query results.
        out.u16(static_cast<std::uint16_t>((c.nullable ? 0x0001 : 0x0000) | 0x0008));
        const std::uint8_t wire = wire_type(c);
        out.u8(wire);
        // The same condition as in write_value: what is announced here without a length must be
        // written there without one.
        if (!c.nullable && fixed_size(t) != 0 && t != Type::UniqueIdentifier) {
            // fixed-length form: the type byte says it all
        } else if (wire == 0x26 || wire == 0x68 || wire == 0x6E || wire == 0x6D || wire == 0x6F ||
                   wire == 0x24) {
            // The declared maximum: a nullable int gives 26 04, and each value then has its own
            // length.
            out.u8(static_cast<std::uint8_t>(fixed_size(t)));
        } else if (wire == 0x6A || wire == 0x6C) {
            // decimal(10,2) gives 09 0A 02: nine bytes with the sign, precision 10, scale 2.
            out.u8(static_cast<std::uint8_t>(decimal_size(c.type.precision)))
                .u8(static_cast<std::uint8_t>(c.type.precision))
                .u8(static_cast<std::uint8_t>(c.type.scale));
        } else if (wire == 0x29 || wire == 0x2A) {
            // The scale also tells the client how many bytes the time takes, as in time_size.
            out.u8(static_cast<std::uint8_t>(c.type.scale));
        } else if (wire == 0x28) {
            // date: no further information
        } else if (wire == 0xF1) {
            out.u8(0); // no schema collection
        } else if (t == Type::Text || t == Type::NText || t == Type::Image) {
            // ntext holds two-byte units, so its largest length is the even number below.
            out.u32(t == Type::NText ? 0x7FFFFFFE : 0x7FFFFFFF);
            if (t != Type::Image) out.raw(kCollation);
            write_table_name(out);
        } else {
            const bool national = is_national(t);
            // A rowversion is sent as eight bytes of binary, whatever size its column holds.
            const int size = t == Type::RowVersion ? 8 : c.type.size;
            // The size is in bytes, so nvarchar(40) gives 80; 0xFFFF announces chunked values.
            out.u16(is_plp(t) ? 0xFFFF : static_cast<std::uint16_t>(national ? size * 2 : size));
            if (!is_binary(t)) out.raw(kCollation);
        }
        out.b_varchar(c.name);
    }
}

void write_row(Bytes& out, const std::vector<Column>& columns, const Row& row, bool null_bitmap) {
    if (row.size() != columns.size()) throw ProtocolError("row and columns differ in count");
    if (!null_bitmap) {
        out.u8(0xD1);
        for (std::size_t i = 0; i < columns.size(); ++i)
            write_value(out, columns[i], row[i]);
        return;
    }
    out.u8(0xD2);
    // One bit per column, rounded up to whole bytes: 9 columns take 2. A set bit means NULL,
    // lowest bit first, so the column at index 8 is bit 0 of the second byte. Such a column is
    // left out of the values that follow.
    std::string bitmap((columns.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < row.size(); ++i)
        if (!row[i]) bitmap[i / 8] = static_cast<char>(bitmap[i / 8] | (1 << (i % 8)));
    out.raw(bitmap);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (row[i]) write_value(out, columns[i], row[i]);
}

std::string sql_literal(const SqlType& type, const Cell& cell) {
    if (!cell) return "NULL";
    switch (type.type) {
    case Type::TinyInt:
    case Type::SmallInt:
    case Type::Int:
    case Type::BigInt:
    case Type::Bit:
    case Type::Decimal:
    case Type::Numeric:
    case Type::Money:
    case Type::SmallMoney:
    case Type::Float:
    case Type::Real:
        return *cell;
    case Type::Binary:
    case Type::VarBinary:
    case Type::VarBinaryMax:
    case Type::Image:
    case Type::RowVersion:
        // The cell is passed on as it is, so it needs its 0x prefix to be a binary literal;
        // value_bytes accepts it either way.
        return *cell;
    case Type::Char:
    case Type::VarChar:
    case Type::VarCharMax:
    case Type::Text:
        return quoted(*cell, false);
    case Type::NChar:
    case Type::NVarChar:
    case Type::NVarCharMax:
    case Type::NText:
    case Type::Xml:
        return quoted(*cell, true);
    case Type::DateTime:
    case Type::SmallDateTime:
    case Type::DateTime2: {
        // The ISO form with "T" is read the same under every language setting of the server.
        std::string iso = *cell;
        // '2024-05-17 10:20:30' becomes '2024-05-17T10:20:30'; a date alone is too short and stays
        // as it is.
        if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
        return quoted(iso, false);
    }
    default:
        return quoted(*cell, false);
    }
}

// Reads one parameter's type description and value, and leaves the reader right after them for
// what comes next. A NULL returns with the type set and no value.
DecodedValue read_param_value(Reader& in) {
    DecodedValue out;
    const std::uint8_t wire = in.u8();
    const auto read_plp = [&]() -> Cell {
        // The total matters only as the NULL mark; otherwise the chunk lengths decide how much is
        // read.
        const std::uint64_t total = in.u64();
        if (total == kPlpNull) return std::nullopt;
        std::string bytes;
        // Each chunk consumes message bytes, so the loop ends with the message at the latest.
        for (std::uint32_t size = in.u32(); size != 0; size = in.u32())
            bytes += in.take(size);
        return bytes;
    };
    const auto sized_int = [](int size) {
        return size == 1 ? "tinyint" : size == 2 ? "smallint" : size == 4 ? "int" : "bigint";
    };
    switch (wire) {
    case 0x26: { // INTN
        const int size = in.u8();
        out.type = sized_int(size);
        // The length of this value follows the declared size; 0 is NULL.
        const int length = in.u8();
        if (length == 0) return out;
        std::int64_t v = static_cast<std::int64_t>(in.le(length));
        // Values shorter than 8 bytes arrive without sign extension. For the two bytes FE FF, v is
        // 65534, bit 15 is set, and 65534 - 65536 gives -2.
        if (length < 8 && (v >> (8 * length - 1)) != 0) v -= std::int64_t{1} << (8 * length); // sign
        out.value = std::to_string(v);
        return out;
    }
    case 0x30:
    case 0x34:
    case 0x38:
    case 0x7F: {
        const int size = wire == 0x30 ? 1 : wire == 0x34 ? 2 : wire == 0x38 ? 4 : 8;
        out.type = sized_int(size);
        std::int64_t v = static_cast<std::int64_t>(in.le(size));
        if (size < 8 && (v >> (8 * size - 1)) != 0) v -= std::int64_t{1} << (8 * size);
        out.value = std::to_string(v);
        return out;
    }
    case 0x68: { // BITN
        in.u8();
        out.type = "bit";
        if (in.u8() == 0) return out;
        out.value = std::to_string(in.u8());
        return out;
    }
    case 0x6D: { // FLTN
        const int size = in.u8();
        out.type = size == 4 ? "real" : "float";
        const int length = in.u8();
        if (length == 0) return out;
        if (length == 4) {
            const auto bits = static_cast<std::uint32_t>(in.le(4));
            float v;
            std::memcpy(&v, &bits, sizeof v);
            // std::to_string writes six decimals, so 1.5 is recorded as "1.500000".
            out.value = std::to_string(v);
        } else {
            const auto bits = in.u64();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            out.value = std::to_string(v);
        }
        return out;
    }
    case 0x6A:
    case 0x6C: { // DECIMALN, NUMERICN
        in.u8();
        const int precision = in.u8(), scale = in.u8();
        out.type = std::string(wire == 0x6A ? "decimal(" : "numeric(") + std::to_string(precision) + "," +
                   std::to_string(scale) + ")";
        const int length = in.u8();
        if (length == 0) return out;
        const bool positive = in.u8() == 1;
        std::string digits = digits_of_magnitude(in.take(static_cast<std::size_t>(length - 1)));
        if (scale > 0) {
            // Zeros are put in front until one digit stands before the point: 5 with scale 2
            // becomes "005" and then "0.05".
            if (digits.size() <= static_cast<std::size_t>(scale))
                digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
            digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
        }
        out.value = (positive ? "" : "-") + digits;
        return out;
    }
    case 0xE7:
    case 0xEF:
    case 0xA7:
    case 0xAF:
    case 0xA5:
    case 0xAD: {
        const bool national = wire == 0xE7 || wire == 0xEF;
        const bool binary = wire == 0xA5 || wire == 0xAD;
        // In bytes, so 80 is declared as nvarchar(40), and 0xFFFF as max, whose value comes in
        // chunks.
        const std::uint16_t max = in.u16();
        if (!binary) in.take(5); // collation
        const char* name = wire == 0xE7   ? "nvarchar"
                           : wire == 0xEF ? "nchar"
                           : wire == 0xA7 ? "varchar"
                           : wire == 0xAF ? "char"
                           : wire == 0xA5 ? "varbinary"
                                          : "binary";
        out.type = std::string(name) + "(" +
                   (max == 0xFFFF ? std::string("max") : std::to_string(national ? max / 2 : max)) + ")";
        Cell bytes;
        if (max == 0xFFFF) {
            bytes = read_plp();
        } else if (const std::uint16_t length = in.u16(); length != 0xFFFF) {
            bytes = std::string(in.take(length));
        }
        if (bytes)
            out.value = national ? Reader::utf8_of_ucs2(*bytes)
                        : binary ? hex_text(*bytes)
                                 : utf8_of_cp1252(*bytes);
        return out;
    }
    case 0x63:
    case 0x23:
    case 0x22: { // NTEXT, TEXT, IMAGE
        // Unlike the rows of write_value, a parameter has no text pointer before its value: the
        // declared size, the collation, then the length, with 0xFFFFFFFF for NULL.
        in.u32();
        if (wire != 0x22) in.take(5);
        out.type = wire == 0x63 ? "ntext" : wire == 0x23 ? "text" : "image";
        const std::uint32_t length = in.u32();
        if (length == 0xFFFFFFFF) return out;
        const auto bytes = in.take(length);
        out.value = wire == 0x63   ? Reader::utf8_of_ucs2(bytes)
                    : wire == 0x23 ? utf8_of_cp1252(bytes)
                                   : hex_text(bytes);
        return out;
    }
    default:
        // The length of an unknown type's value is unknown too, so the rest of the message could
        // not be read either.
        throw ProtocolError("parameter of TDS type " + std::to_string(wire) + " not understood");
    }
}

} // namespace tds
