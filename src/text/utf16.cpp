// UTF-8 <-> UTF-16 conversion; see utf16.h.
#include "text/utf16.h"

#include "text/utf8.h"

namespace text {
namespace {

// The character at s[i], advancing i past it; U+FFFD for an ill-formed sequence.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto c = text::decode(s.substr(i));
    i += c.length;
    return c.value;
}

} // namespace

std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: sequences of one to three bytes give one unit, and four bytes give
    // two.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = next_code_point(utf8, i);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten
            // bits, 0x200, give 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // A high surrogate counts only with a low one right after it; at the end of the text, or
        // before another unit, it falls through to the replacement and the next unit is read on
        // its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            text::append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                                       (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text::append_utf8(out, text::kReplacement);
        } else {
            text::append_utf8(out, unit);
        }
    }
    return out;
}

} // namespace text
