// Path key to integer; see integer.h.
#include "resources/integer.h"

#include "resources/texts.h"
#include "text/trim.h"

#include <limits>

namespace resources {

// Converts a key by stripping blanks, sign and base prefix in that order, then accumulating digits
// up to a limit that depends on the sign. Failures all carry the message built here, which quotes
// the key as given, blanks and sign included.
std::string conversion_message(std::string_view key) {
    // Appended piece by piece: GCC 12 misreports `"'" + std::string&&` (-Wrestrict).
    std::string message(texts::kNotAnInteger);
    message.append(key).append(texts::kNotAnIntegerEnd);
    return message;
}

std::int32_t to_integer(std::string_view key) {
    const auto fail = [key]() -> std::int32_t { throw text::EncodingError(conversion_message(key)); };
    std::string_view s = text::trim_start(key, text::kKeyBlanks);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The sign precedes the prefix: "-$1F" gives -31, while "$-1F" fails at the '-'.
    if (!s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X')) {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // A bare sign or prefix, such as "-" or "0x", fails here.
    if (s.empty()) return fail();
    // Accumulate in 64 bits; stop as soon as the magnitude cannot fit any more.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fail();
        value = value * base + digit;
        // Hexadecimal is a magnitude, not a bit pattern: "$FFFFFFFF" fails instead of giving -1.
        if (value > limit) return fail();
    }
    // Negated in 64 bits, since 2147483648, the magnitude of the smallest result, does not fit in
    // 32.
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace resources
