// Upper-casing through ICU's simple case mapping (u_toupper), on Linux; Windows maps through the system
// instead (upper_windows.cpp). See upper.h.
#include "text/upper.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace text {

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

} // namespace text
