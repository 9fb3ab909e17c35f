// Upper-casing on Windows: the system's linguistic casing (LCMapStringEx) with a fixed locale, which maps
// the letters the database holds as ICU's simple case mapping does on Linux (upper_icu.cpp); see upper.h.
#include "text/upper.h"

#include "text/utf8.h"

#include <windows.h>

#include <cstdint>

namespace text {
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

} // namespace text
