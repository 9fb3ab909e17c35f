// The escapes of the JSON writer's string escaping; see escaping.h.
#include "json/escaping.h"

#include "text/utf8.h"

#include <array>

namespace json::escaping {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// What an ASCII byte is written as.
struct Escape {
    char text[6];
    std::uint8_t size;
};

constexpr std::array<Escape, 128> make_escapes() {
    std::array<Escape, 128> t{};
    for (int c = 0; c < 128; ++c) {
        auto& e = t[static_cast<std::size_t>(c)];
        if (c < 0x20) {
            e = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}, 6};
        } else {
            e = {{static_cast<char>(c)}, 1};
        }
    }
    const auto two = [&t](char c, char letter) { t[static_cast<unsigned char>(c)] = {{'\\', letter}, 2}; };
    two('"', '"');
    two('\\', '\\');
    two('/', '/');
    two('\b', 'b');
    two('\t', 't');
    two('\n', 'n');
    two('\f', 'f');
    two('\r', 'r');
    return t;
}
constexpr std::array<Escape, 128> kEscapes = make_escapes();

char* write_unit(char* p, unsigned unit) {
    p[0] = '\\';
    p[1] = 'u';
    p[2] = kHex[(unit >> 12) & 0xF];
    p[3] = kHex[(unit >> 8) & 0xF];
    p[4] = kHex[(unit >> 4) & 0xF];
    p[5] = kHex[unit & 0xF];
    return p + 6;
}

// Writes the character that starts at `s` (a byte >= 0x80) and returns where the next one starts.
const unsigned char* write_non_ascii(char*& p, const unsigned char* s, const unsigned char* end) {
    // Two-byte sequences (Latin letters with accents) are by far the most common: decoded here.
    if (s[0] >= 0xC2 && s[0] <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
        p = write_unit(p, (static_cast<unsigned>(s[0] & 0x1F) << 6) | (s[1] & 0x3Fu));
        return s + 2;
    }
    const auto decoded =
        text::decode(std::string_view(reinterpret_cast<const char*>(s), static_cast<std::size_t>(end - s)));
    char32_t cp = decoded.value;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        p = write_unit(p, 0xD800 + static_cast<unsigned>(cp >> 10));
        p = write_unit(p, 0xDC00 + static_cast<unsigned>(cp & 0x3FF));
    } else {
        p = write_unit(p, static_cast<unsigned>(cp));
    }
    return s + decoded.length;
}

} // namespace

// The rest of write_escaped, from the first byte that needs an escape.
char* write_escaped_rest(char* p, const unsigned char* s, const unsigned char* end, std::size_t text_size) {
    while (s != end) {
        if (*s < 0x80) {
            const Escape& e = kEscapes[*s++];
            std::memcpy(p, e.text, sizeof e.text);
            p += e.size;
        } else {
            s = write_non_ascii(p, s, end);
        }
        copy_plain(p, s, end, text_size);
    }
    return p;
}

} // namespace json::escaping
