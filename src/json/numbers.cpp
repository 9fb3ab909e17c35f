// The number format of the JSON writer; see numbers.h.
#include "json/numbers.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace json::numbers {
namespace {

// A positive value rounded to at most 15 significant digits: value = digits * 10^(point - count), where
// `digits` has exactly `count` decimal digits, so `point` is the number of digits before the decimal
// point (1234.5 has 4, 0.05 has -1, 0.0001 has -3).
struct Decimal {
    std::uint64_t digits = 0;
    int count = 0;
    int point = 0;
};

constexpr std::array<std::uint64_t, 20> make_powers_of_10() {
    std::array<std::uint64_t, 20> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = t[i - 1] * 10;
    return t;
}
constexpr auto kPow10 = make_powers_of_10(); // up to 10^19 < 2^64

// Keeps the first 15 of the `count` (at most 17) digits of `d`, rounded half up by the ones cut off, the
// caller having ruled out an exact tie that must go the other way; 999999999999999|5 becomes 1 with one more
// digit before the point.
void round_to_15(Decimal& d) {
    if (d.count <= 15) return;
    // Sixteen or seventeen digits: divided by constants, which compile to multiplications.
    std::uint64_t kept;
    bool up;
    if (d.count == 16) {
        kept = d.digits / 10;
        up = d.digits % 10 >= 5;
    } else {
        kept = d.digits / 100;
        up = d.digits % 100 >= 50;
    }
    if (up) ++kept;
    d.count = 15;
    if (kept == kPow10[15]) {
        kept = 1;
        d.count = 1;
        ++d.point;
    }
    d.digits = kept;
}

// Reads the output of std::to_chars in scientific form ("1.2345e+03", "5e-324"), at most 17 digits.
Decimal read_scientific(const char* first, const char* last) {
    Decimal d;
    // The exponent has a sign and two or three digits.
    const char* e = last[-4] == 'e' ? last - 4 : last - 5;
    for (const char* p = first; p != e; ++p) {
        if (*p == '.') continue;
        d.digits = d.digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++d.count;
    }
    int exponent = 0;
    for (const char* p = e + 2; p != last; ++p)
        exponent = exponent * 10 + (*p - '0');
    d.point = (e[1] == '-' ? -exponent : exponent) + 1;
    return d;
}

// Whether `magnitude` (positive, finite) lies exactly halfway between two numbers of 15 significant
// digits, that is, whether its exact decimal expansion has 16 significant digits, the last one a 5.
// With magnitude = m * 2^k, m odd: for k < 0 the expansion's digits are those of m * 5^-k (an odd
// multiple of 5, so it ends in 5), and for k >= 0 it is an integer whose digits, trailing zeros set
// aside, must number 16 and end in 5 (which needs it below 2^64).
bool is_fifteen_digit_tie(double magnitude) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int k = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        k = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    k += zeros;
    if (k < 0) {
        if (k < -22) return false; // 5^23 alone has 17 digits
        std::uint64_t power = 1;
        for (int i = 0; i < -k; ++i)
            power *= 5;
        if (m > (kPow10[16] - 1) / power) return false;
        return m * power >= kPow10[15];
    }
    if (std::bit_width(m) + k > 64) return false;
    std::uint64_t n = m << k;
    while (n % 10 == 0)
        n /= 10;
    return n >= kPow10[15] && n < kPow10[16] && n % 10 == 5;
}

// The 15 significant digits of the exact value of `magnitude`, correctly rounded, from std::to_chars
// with 14 digits after the point. That rounding breaks an exact tie toward the even digit, so a value
// exactly halfway is first moved to the next double up, which lies strictly beyond the halfway point
// and far short of the next one. Exact for every double, but several times slower than the paths below.
Decimal exact_digits(double magnitude) {
    if (is_fifteen_digit_tie(magnitude)) magnitude = std::nextafter(magnitude, HUGE_VAL);
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
    return read_scientific(text, res.ptr);
}

// The 15 significant digits of `magnitude` (positive, normal) rounded half away from zero, from its
// shortest round-trip form S (at most 17 digits), which lies within half a unit in the last place of
// the double x. For a normal double that half unit is below 1.2e-16 of its value, while numbers of 15
// digits lie at least 1e-15 of it apart, and the round-trip form is also the one closest to x among
// those of its length. Hence:
// - S of at most 15 digits is the nearest 15-digit number to x: the answer.
// - Otherwise the halfway point H between the two 15-digit neighbours (16 digits ending in 5) cannot
//   lie strictly between x and S: it would be a round-trip form no longer than S and closer to x. So S
//   rounded by its own digits gives the answer, except when S is H itself: then x may be exactly H (a
//   tie, rounded up) or just off it on either side, which only the exact path can tell.
// Returns false in that last case.
bool shortest_digits(double magnitude, Decimal& d) {
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    d = read_scientific(text, res.ptr);
    if (d.count == 16 && d.digits % 10 == 5 && !is_fifteen_digit_tie(magnitude)) return false;
    round_to_15(d);
    return true;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

constexpr std::array<Wide, 39> make_wide_powers_of_10() {
    std::array<Wide, 39> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = t[i - 1] * 10;
    return t;
}
constexpr auto kWidePow10 = make_wide_powers_of_10(); // up to 10^38 < 2^128

// The 15 digits of `magnitude` (positive, normal, below 10^15) by exact integer arithmetic, when they fit
// in 128 bits. With magnitude = m / 2^k (m < 2^53) and E its decimal exponent, magnitude * 10^(14 - E)
// has 15 digits before its point and equals m * 10^(14 - E) / 2^k exactly: the integer part of that
// quotient is a shift, and the bits shifted out say exactly whether the rest is below, at or above one
// half, which is rounded up (away from zero, as the magnitude is positive). Covers every value from
// about 10^-8 on, the decimals of money and the widened single-precision values among them.
bool integer_digits(double magnitude, Decimal& d) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int k = 1075 - biased; // magnitude = m / 2^k
    // floor(log10(magnitude)) is this estimate or one more.
    int exponent = ((biased - 1023) * 78913) >> 18;
    int scale = 14 - exponent;
    if (k <= 0 || scale < 0 || scale > 21) return false; // 2^53 * 10^21 < 2^123
    Wide n = Wide{m} * kWidePow10[static_cast<std::size_t>(scale)];
    Wide whole = n >> k;
    if (whole >= kPow10[15]) { // the estimate was one short
        if (--scale < 0) return false;
        n = Wide{m} * kWidePow10[static_cast<std::size_t>(scale)];
        whole = n >> k;
    }
    auto kept = static_cast<std::uint64_t>(whole);
    const Wide rest = n & ((Wide{1} << k) - 1);
    if (rest >= (Wide{1} << (k - 1))) ++kept;
    d = {kept, 15, 15 - scale};
    if (kept == kPow10[15]) d = {1, 1, d.point + 1}; // 999999999999999.5 and the like
    return true;
}
#else
bool integer_digits(double, Decimal&) {
    return false;
}
#endif

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Four digits of `v` (< 10^4) at `out`.
void write4(char* out, std::uint32_t v) {
    std::memcpy(out, kDigitPairs + 2 * (v / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (v % 100), 2);
}

// Writes the `count` decimal digits of `v` (leading zeros included) so that they end at `end`. Groups of
// eight and four digits are split off first, so that the divisions of each group do not wait for the
// others.
void write_digits(char* end, std::uint64_t v, int count) {
    while (count >= 8) {
        const auto group = static_cast<std::uint32_t>(v % 100'000'000);
        v /= 100'000'000;
        end -= 8;
        write4(end, group / 10'000);
        write4(end + 4, group % 10'000);
        count -= 8;
    }
    auto rest = static_cast<std::uint32_t>(v);
    if (count >= 4) {
        end -= 4;
        write4(end, rest % 10'000);
        rest /= 10'000;
        count -= 4;
    }
    if (count >= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (rest % 100), 2);
        rest /= 100;
        count -= 2;
    }
    if (count == 1) end[-1] = static_cast<char>('0' + rest);
}

} // namespace

char* write_number(char* p, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    if (value == 0) { // negative zero too
        *p = '0';
        return p + 1;
    }
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    Decimal d;
    if (!integer_digits(value, d) && (value < DBL_MIN || !shortest_digits(value, d))) d = exact_digits(value);
    // Trailing zeros go, eight, four, two and one at a time (the digits are never all zeros).
    for (const int zeros : {8, 4, 2, 1}) {
        const std::uint64_t unit = kPow10[static_cast<std::size_t>(zeros)];
        if (d.digits % unit == 0) {
            d.digits /= unit;
            d.count -= zeros;
        }
    }

    const int n = d.count;
    const int before_point = d.point;
    if (before_point >= -3 && before_point <= 15) {
        if (before_point <= 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = before_point; i < 0; ++i)
                *p++ = '0';
            write_digits(p + n, d.digits, n);
            return p + n;
        }
        if (n <= before_point) {
            write_digits(p + n, d.digits, n);
            std::memset(p + n, '0', 16); // at most 14 of them count
            return p + before_point;
        }
        // All digits one place on, then those before the point moved back in front of it.
        write_digits(p + n + 1, d.digits, n);
        for (int i = 0; i < before_point; ++i)
            p[i] = p[i + 1];
        p[before_point] = '.';
        return p + n + 1;
    }
    write_digits(p + n + 1, d.digits, n);
    // The first digit, then the point (only if more digits follow) where the first digit was.
    p[0] = p[1];
    if (n > 1) {
        p[1] = '.';
        p += n + 1;
    } else {
        p += 1;
    }
    *p++ = 'E';
    return std::to_chars(p, p + 8, before_point - 1).ptr;
}

} // namespace json::numbers
