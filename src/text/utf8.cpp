// UTF-8 decoding and encoding; see utf8.h.
#include "text/utf8.h"

namespace text {

// Turns bytes into code points and back, with decode as the single judge of what is well formed.
// is_valid_utf8 and to_valid_utf8 walk their text by calling decode on the remainder and advancing
// by the returned length, which is at least 1, so the loops end. They test the valid flag rather
// than the value, because a genuine U+FFFD in the input decodes to that same value.
CodePoint decode(std::string_view s) {
    const auto byte = [s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF
    } else {
        return {kReplacement, 1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k == s.size()) return {kReplacement, k, false};
        const unsigned char b = byte(k);
        // The offending byte is not counted: E2 82 41 returns length 2, so the next call starts at
        // 41 and the "A" survives.
        if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return {kReplacement, k, false};
        value = (value << 6) | (b & 0x3F);
    }
    return {value, length, true};
}

// Does not check c: a surrogate would come out as three bytes that decode rejects, so to_utf8
// replaces unpaired ones before calling this.
void append_utf8(std::string& out, char32_t c) {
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

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = decode(s.substr(i));
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = decode(bytes.substr(i));
        if (c.valid)
            out.append(bytes.substr(i, c.length));
        else
            append_utf8(out, kReplacement);
        i += c.length;
    }
    return out;
}

} // namespace text
