// JSON writer: string escaping, the number format and the separator bookkeeping.
//
// Escaping is the hot path of every response (each key and text cell passes through it), so runs of
// characters that stand for themselves are copied in one append and only the rest is looked at closely.
#include "json/writer.h"

#include "text/utf8.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace json {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Bytes copied to the output unchanged.
constexpr std::array<bool, 256> make_plain_table() {
    std::array<bool, 256> t{};
    for (int c = 0x20; c <= 0x7F; ++c)
        t[c] = true;
    t['"'] = t['\\'] = t['/'] = false;
    return t;
}
constexpr std::array<bool, 256> kPlain = make_plain_table();

void append_unit(std::string& out, unsigned unit) {
    const char esc[6] = {'\\',
                         'u',
                         kHex[(unit >> 12) & 0xF],
                         kHex[(unit >> 8) & 0xF],
                         kHex[(unit >> 4) & 0xF],
                         kHex[unit & 0xF]};
    out.append(esc, sizeof esc);
}

void append_control(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out.append("\\\"");
        break;
    case '\\':
        out.append("\\\\");
        break;
    case '/':
        out.append("\\/");
        break;
    case '\b':
        out.append("\\b");
        break;
    case '\t':
        out.append("\\t");
        break;
    case '\n':
        out.append("\\n");
        break;
    case '\f':
        out.append("\\f");
        break;
    case '\r':
        out.append("\\r");
        break;
    default:
        append_unit(out, c);
        break;
    }
}

// Whether `magnitude` (positive, finite) lies exactly halfway between two numbers of 15 significant
// digits, that is, whether its exact decimal expansion has 16 significant digits, the last one a 5.
// With magnitude = m * 2^k, m odd: for k < 0 the expansion's digits are those of m * 5^-k (an odd
// multiple of 5, so it ends in 5), and for k >= 0 it is an integer whose digits, trailing zeros set
// aside, must number 16 and end in 5 (which needs it below 2^64).
bool is_fifteen_digit_tie(double magnitude) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int k = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        k = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    k += zeros;
    constexpr std::uint64_t low = 1'000'000'000'000'000;   // 10^15
    constexpr std::uint64_t high = 10'000'000'000'000'000; // 10^16
    if (k < 0) {
        if (k < -22) return false; // 5^23 alone has 17 digits
        std::uint64_t power = 1;
        for (int i = 0; i < -k; ++i)
            power *= 5;
        if (m > (high - 1) / power) return false;
        return m * power >= low;
    }
    if (std::bit_width(m) + k > 64) return false;
    std::uint64_t n = m << k;
    while (n % 10 == 0)
        n /= 10;
    return n >= low && n < high && n % 10 == 5;
}

} // namespace

void append_escaped(std::string& out, std::string_view utf8) {
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto end = p + utf8.size();
    while (p != end) {
        const auto run = p;
        while (p != end && kPlain[*p])
            ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == end) break;
        if (*p < 0x80) {
            append_control(out, *p++);
            continue;
        }
        const auto decoded = text::decode(
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
        p += decoded.length;
        char32_t cp = decoded.value;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            append_unit(out, 0xD800 + (cp >> 10));
            append_unit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            append_unit(out, cp);
        }
    }
}

void append_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    if (value == 0) { // negative zero too
        out.push_back('0');
        return;
    }
    // Scientific notation with 14 digits after the point gives the 15 significant digits of the exact
    // value, correctly rounded, including a carry into a new leading digit (9.9999999999999999 comes out
    // as 1.0...e+01). Its rounding breaks an exact tie toward the even digit; ties go away from zero
    // here, so a tie is rounded as the next double further from zero, which lies strictly beyond the
    // halfway point and far short of the next one.
    if (is_fifteen_digit_tie(std::fabs(value)))
        value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[15];
    std::size_t n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    while (n > 1 && digits[n - 1] == '0')
        --n;

    if (negative) out.push_back('-');
    // Digits before the decimal point: 1234.5 has 4, 0.05 has -1, 0.0001 has -3.
    const int before_point = exponent + 1;
    if (before_point >= -3 && before_point <= 15) {
        if (before_point <= 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-before_point), '0');
            out.append(digits, n);
        } else if (n <= static_cast<std::size_t>(before_point)) {
            out.append(digits, n);
            out.append(static_cast<std::size_t>(before_point) - n, '0');
        } else {
            out.append(digits, static_cast<std::size_t>(before_point));
            out.push_back('.');
            out.append(digits + before_point, n - static_cast<std::size_t>(before_point));
        }
        return;
    }
    out.push_back(digits[0]);
    if (n > 1) {
        out.push_back('.');
        out.append(digits + 1, n - 1);
    }
    out.push_back('E');
    char exp[8];
    const auto e = std::to_chars(exp, exp + sizeof exp, exponent);
    out.append(exp, e.ptr);
}

EscapedKey::EscapedKey(std::string_view utf8) {
    text_.push_back('"');
    append_escaped(text_, utf8);
    text_.append("\":");
}

void Writer::begin_array() {
    begin_value();
    out_.push_back('[');
    need_comma_ = false;
}

void Writer::end_array() {
    out_.push_back(']');
    need_comma_ = true;
}

void Writer::begin_object() {
    begin_value();
    out_.push_back('{');
    need_comma_ = false;
}

void Writer::end_object() {
    out_.push_back('}');
    need_comma_ = true;
}

void Writer::key(std::string_view utf8) {
    begin_value();
    out_.push_back('"');
    append_escaped(out_, utf8);
    out_.append("\":");
    need_comma_ = false;
}

void Writer::key(const EscapedKey& key) {
    begin_value();
    out_.append(key.text_);
    need_comma_ = false;
}

void Writer::string(std::string_view utf8) {
    begin_value();
    out_.push_back('"');
    append_escaped(out_, utf8);
    out_.push_back('"');
}

void Writer::number(double value) {
    begin_value();
    append_number(out_, value);
}

void Writer::integer(std::int64_t value) {
    begin_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
}

void Writer::boolean(bool value) {
    begin_value();
    out_.append(value ? "true" : "false");
}

void Writer::null() {
    begin_value();
    out_.append("null");
}

void Writer::number_literal(std::string_view text) {
    begin_value();
    out_.append(text);
}

void Writer::rollback(Mark m) noexcept {
    out_.resize(m.size);
    need_comma_ = m.need_comma;
}

} // namespace json
