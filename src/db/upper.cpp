// Upper-casing one code point at a time: through ICU's simple case mapping (u_toupper) on Linux, through
// the system's linguistic casing (LCMapStringEx) on Windows, which maps the same way for the letters the
// database holds. This is the one place that knows which library does the mapping.
#include "db/upper.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#endif

#include <cstdint>

namespace db {

#ifdef _WIN32
namespace {

// Decodes the well-formed UTF-8 sequence at s[i], advancing i past it; returns -1 (and leaves i) when the
// bytes there are not one: a stray or missing continuation byte, an overlong form, a surrogate, or a
// value above U+10FFFF.
std::int32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t length;
    std::int32_t c, min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (s.size() - i < length) return -1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    i += length;
    return c;
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One code point through LCMapStringEx. A fixed locale, not the user's, so that a Turkish machine does
// not turn "i" into "İ"; a mapping that would not give exactly one code point back keeps the original.
std::uint32_t upper_code_point(std::uint32_t c) {
    wchar_t in[2], out[2];
    int units = 1;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        units = 2;
    }
    const int n = LCMapStringEx(L"en-US", LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, in, units, out, 2,
                                nullptr, nullptr, 0);
    if (n == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) return out[0];
    if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<std::uint32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00u);
    return c;
}

} // namespace

std::string upper_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            ++i;
            continue;
        }
        const std::int32_t code_point = next_code_point(utf8, i);
        if (code_point < 0) {
            out.push_back(c); // not UTF-8: the byte stays as it was
            ++i;
            continue;
        }
        append_utf8(out, upper_code_point(static_cast<std::uint32_t>(code_point)));
    }
    return out;
}

#else

std::string upper_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0x80) {
            // ASCII needs no table; an ill-formed sequence (c < 0) keeps its bytes as they were.
            if (c >= 'a' && c <= 'z')
                out.push_back(static_cast<char>(c - 'a' + 'A'));
            else
                out.append(utf8.data() + start, static_cast<std::size_t>(i - start));
            continue;
        }
        const UChar32 upper = u_toupper(c);
        char buffer[U8_MAX_LENGTH];
        std::int32_t n = 0;
        [[maybe_unused]] UBool error = false;
        U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), n, U8_MAX_LENGTH, upper, error);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}
#endif

} // namespace db
