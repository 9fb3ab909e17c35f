// String escaping for the JSON writer: the text of every key and string cell passes through it.
//
// Escaping writes straight into room reserved ahead in the writer's buffer, sized for the worst case
// (escaped_bound). It looks at the text sixteen or eight bytes at a time: a block without a byte that
// needs an escape is copied whole, and only the bytes that do are looked at one by one. The copying of
// plain runs is inline here, so that a text without anything to escape costs no call; the escapes
// themselves are in escaping.cpp. For the writer (writer.cpp); others append through json::Writer or
// json::append_escaped (writer.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json::escaping {

// Most bytes one character of text can turn into: a control character or an ill-formed byte becomes
// six ("\u0001", "\uFFFD"); a well-formed sequence of n bytes never becomes more than 3n. The writing
// below may also store up to eight bytes past the end of what it writes.
constexpr std::size_t kMaxEscapedPerByte = 6;
constexpr std::size_t kOverrun = 8;

constexpr std::size_t escaped_bound(std::size_t bytes) {
    return bytes * kMaxEscapedPerByte + kOverrun;
}

// Bytes copied to the output unchanged: U+0020..U+007F but for '"', '\' and '/'.
constexpr bool is_plain(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/';
}

// A mask with the high bit set in each byte of `w` that is not plain. Bits may also be set in bytes
// that follow (in memory order, on a little-endian machine) a byte that is not plain, never before the
// first one, so the lowest set bit finds the first byte to escape.
constexpr std::uint64_t not_plain(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    return (w & highs) | below_space | zero_byte(w ^ (ones * '"')) | zero_byte(w ^ (ones * '\\')) |
           zero_byte(w ^ (ones * '/'));
}

#if defined(__SSE2__)
// Bit i set for each byte i of the sixteen at `s` that is not plain; they are also copied to `p`.
inline unsigned copy_block16(char* p, const unsigned char* s) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    // A signed comparison finds the bytes below 0x20 and those from 0x80 up (negative) at once.
    const __m128i below = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(below, quote), _mm_or_si128(backslash, slash))));
}
#endif

// The rest of write_escaped, from the first byte that needs an escape.
char* write_escaped_rest(char* p, const unsigned char* s, const unsigned char* end, std::size_t text_size);

// Copies the run of plain bytes at `s` to `p` and moves both past it, up to the first byte that is not
// plain or the end. Blocks of sixteen and eight bytes are copied whole, the output moving on by as many
// as are plain; the last few bytes of a text of eight or more are read as the end of its last eight.
inline void copy_plain(char*& p, const unsigned char*& s, const unsigned char* end, std::size_t text_size) {
#if defined(__SSE2__)
    while (end - s >= 16) {
        const unsigned special = copy_block16(p, s);
        const auto plain = special == 0 ? 16u : static_cast<unsigned>(std::countr_zero(special));
        p += plain;
        s += plain;
        if (plain != 16) return;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (s != end) {
            std::uint64_t w;
            auto left = static_cast<std::size_t>(end - s);
            if (left >= 8) {
                std::memcpy(&w, s, 8);
                left = 8;
            } else if (text_size >= 8) {
                std::memcpy(&w, end - 8, 8);
                w >>= 8 * (8 - left);
            } else {
                break; // a short text: byte by byte
            }
            std::memcpy(p, &w, 8);
            const std::uint64_t special = not_plain(w);
            const std::size_t plain =
                special == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(special) / 8);
            if (plain < left) {
                p += plain;
                s += plain;
                return;
            }
            p += left;
            s += left;
        }
    }
    while (s != end && is_plain(*s))
        *p++ = static_cast<char>(*s++);
}

// Writes `utf8` escaped at `p`, which has room for escaped_bound(utf8.size()) bytes; returns the end.
// A text without anything to escape (most dates, codes and names) never leaves the first copy.
inline char* write_escaped(char* p, std::string_view utf8) {
    auto s = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto end = s + utf8.size();
    copy_plain(p, s, end, utf8.size());
    if (s == end) return p;
    return write_escaped_rest(p, s, end, utf8.size());
}

} // namespace json::escaping
