// What upper-casing shares on every system: the one-call form and the comparison. The mapping itself,
// upper_case_into, is one file per system, chosen by the build: ICU's simple case mapping (u_toupper) on
// Linux (upper_icu.cpp), the system's linguistic casing (LCMapStringEx) on Windows (upper_windows.cpp),
// which maps the same way for the letters the database holds.
#include "text/upper.h"

#include <algorithm>

namespace text {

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
