// Formatting of the cell values whose JSON text is not simply the stored text: dates and times, GUIDs and
// binary large objects.
//
// Dates and times arrive as ISO text, 'YYYY-MM-DD', 'HH:MM:SS[.fffffff]' and 'YYYY-MM-DD HH:MM:SS[.fffffff]'
// (a 'T' is accepted in place of the blank, and seconds may be missing). They are written as
// "YYYY-MM-DD", "hh:mm:ss.zzz" and "YYYY-MM-DDThh:mm:ss.zzzZ": unchanged in value (no time zone shift),
// rounded to the millisecond, half up, with the carry running into seconds, minutes, hours and days. A time
// of day that rounds up to midnight is "00:00:00.000"; a date and time that would round past the year 9999
// stays at 9999-12-31T23:59:59.999Z. A datetime column holding a bare date is taken at midnight.
//
// A stored GUID may have braces or not and any letter case; it is written in braces with upper-case digits.
//
// The format functions return false when the stored text does not have the expected shape or names an
// impossible date or time; the caller reports that with the column's name.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace json {

// A formatted value short enough to live on the stack.
struct ShortText {
    std::array<char, 40> data{};
    std::size_t size = 0;
    std::string_view view() const noexcept { return {data.data(), size}; }
};

bool format_date(std::string_view stored, ShortText& out);
bool format_time(std::string_view stored, ShortText& out);
bool format_datetime(std::string_view stored, ShortText& out);
bool format_guid(std::string_view stored, ShortText& out);

// Replaces the contents of `out` with `bytes` in Base64 (standard alphabet, '=' padding, one line).
void base64(std::string_view bytes, std::string& out);
// The same in base64url (RFC 4648 section 5: "-" and "_" for "+" and "/"), without padding.
std::string base64url(std::string_view bytes);

} // namespace json
