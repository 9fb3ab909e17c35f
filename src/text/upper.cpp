// Upper-casing one code point at a time: through ICU's simple case mapping (u_toupper) on Linux, through
// the system's linguistic casing (LCMapStringEx) on Windows, which maps the same way for the letters the
// database holds. This is the one place that knows which library does the mapping.
#include "text/upper.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#endif

#include "text/utf8.h"

#include <algorithm>

#include <cstdint>

namespace text {

#ifdef _WIN32
namespace {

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

void upper_case_into(std::string& out, std::string_view utf8) {
    out.clear();
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            ++i;
            continue;
        }
        const auto code_point = text::decode(utf8.substr(i));
        if (code_point.valid)
            text::append_utf8(out, upper_code_point(static_cast<std::uint32_t>(code_point.value)));
        else
            out.append(utf8.substr(i, code_point.length)); // not UTF-8: the bytes stay as they were
        i += code_point.length;
    }
}

#else

void upper_case_into(std::string& out, std::string_view utf8) {
    out.clear();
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
}
#endif

std::string upper_case(std::string_view utf8) {
    std::string out;
    upper_case_into(out, utf8);
    return out;
}

int compare_upper_case(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) {
            // Equal so far, and ASCII keeps its byte count when upper-cased: the rests decide.
            const int order = upper_case(a.substr(i)).compare(upper_case(b.substr(i)));
            return order < 0 ? -1 : order > 0 ? 1 : 0;
        }
        const auto ux = x >= 'a' && x <= 'z' ? x - 'a' + 'A' : x,
                   uy = y >= 'a' && y <= 'z' ? y - 'a' + 'A' : y;
        if (ux != uy) return ux < uy ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // One is a prefix of the other; the longer one's rest upper-cases to at least one byte.
    return a.size() < b.size() ? -1 : 1;
}

} // namespace text
