// Trimming, with the set of blanks each rule of the program removes. The rules truly differ, because
// each follows the convention of what it reads:
//   kPadding          the blank that fixed-width char(n) columns are padded with; removed at the end only,
//                     when a char value is written out and when SQLite compares text as SQL Server does
//   kIniBlanks        blanks around profile (INI) lines, names and values, as Windows' profile functions
//   kSettingBlanks    blanks around the parts of the Server setting (host, instance, port)
//   kControlBlanks    every control character and the blank: around header values such as Authorization,
//                     and around a column text that may hold JSON
//   kKeyBlanks        leading blanks before a path key, which the integer conversion skips
//   kListBlanks       blanks around the items of a comma list: HTTP's Accept-style header lists (its
//                     optional white space) and the column lists of the list options
#pragma once

#include <string_view>

namespace text {

inline constexpr std::string_view kPadding = " ";
inline constexpr std::string_view kIniBlanks = " \t\r\v\f";
inline constexpr std::string_view kSettingBlanks = " \t";
inline constexpr std::string_view
    kControlBlanks("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                   "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F ",
                   33);
inline constexpr std::string_view kKeyBlanks = " ";
inline constexpr std::string_view kListBlanks = " \t";

constexpr std::string_view trim_start(std::string_view s, std::string_view blanks) {
    const auto first = s.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

constexpr std::string_view trim_end(std::string_view s, std::string_view blanks) {
    const auto last = s.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

constexpr std::string_view trim(std::string_view s, std::string_view blanks) {
    return trim_end(trim_start(s, blanks), blanks);
}

} // namespace text
