// Stored dates, times, GUIDs and binary values formatted for JSON. The format functions either refuse the
// text or produce exactly the documented shape with fields in range; Base64 always decodes back to the
// bytes.
#include "json/values.h"

#include <boost/beast/core/detail/base64.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Aborting is how a broken rule reaches the fuzzer, which keeps the input that ended the process;
// unlike assert, this also works with NDEBUG defined.
void check(bool condition) {
    if (!condition) std::abort();
}

// True for an empty text too, so callers settle the length first.
bool digits(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits only, and few of them: the longest text passed here is a four-digit year, far
// from overflowing an int.
int number(std::string_view s) {
    int n = 0;
    for (const char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// "YYYY-MM-DD", a real calendar date.
void check_date(std::string_view s) {
    // The length comes first in the && chain, so the indexing after it stays inside the text.
    check(s.size() == 10 && s[4] == '-' && s[7] == '-');
    check(digits(s.substr(0, 4)) && digits(s.substr(5, 2)) && digits(s.substr(8, 2)));
    const int year = number(s.substr(0, 4)), month = number(s.substr(5, 2)), day = number(s.substr(8, 2));
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month's range is tested before it indexes the table. February gets 29 days here; the
    // leap rule below then refuses 1900-02-29 and accepts 2000-02-29.
    check(month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1]);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    check(month != 2 || day <= 28 || leap);
}

// "hh:mm:ss.zzz" in range.
void check_time(std::string_view s) {
    check(s.size() == 12 && s[2] == ':' && s[5] == ':' && s[8] == '.');
    check(digits(s.substr(0, 2)) && digits(s.substr(3, 2)) && digits(s.substr(6, 2)) && digits(s.substr(9)));
    check(number(s.substr(0, 2)) < 24 && number(s.substr(3, 2)) < 60 && number(s.substr(6, 2)) < 60);
}

bool upper_hex(std::string_view s) {
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    json::ShortText out;
    if (json::format_date(input, out)) check_date(out.view());
    if (json::format_time(input, out)) check_time(out.view());
    if (json::format_datetime(input, out)) {
        const auto s = out.view();
        // 10 for the date, the T, 12 for the time and the Z make 24.
        check(s.size() == 24 && s[10] == 'T' && s[23] == 'Z');
        check_date(s.substr(0, 10));
        check_time(s.substr(11, 12));
    }
    if (json::format_guid(input, out)) {
        const auto s = out.view();
        // Two braces around groups of 8, 4, 4, 4 and 12 digits with four hyphens: 2 + 32 + 4 = 38.
        check(s.size() == 38 && s.front() == '{' && s.back() == '}');
        check(s[9] == '-' && s[14] == '-' && s[19] == '-' && s[24] == '-');
        check(upper_hex(s.substr(1, 8)) && upper_hex(s.substr(10, 4)) && upper_hex(s.substr(15, 4)) &&
              upper_hex(s.substr(20, 4)) && upper_hex(s.substr(25, 12)));
    }

    // Not empty, so an encoder that appended instead of replacing would fail the length check.
    std::string encoded = "stale";
    json::base64(input, encoded);
    // Four characters for each started group of three bytes: 4 bytes give 8, none give 0.
    check(encoded.size() == (size + 2) / 3 * 4);
    // The decoder checks no bounds; padding can make its output estimate exceed size by two, which
    // the extra room covers.
    std::string decoded(size + 3, '\0');
    const auto result = boost::beast::detail::base64::decode(decoded.data(), encoded.data(), encoded.size());
    decoded.resize(result.first);
    check(decoded == input);
    return 0;
}
