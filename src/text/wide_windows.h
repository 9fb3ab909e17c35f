// Windows' wide strings (wchar_t, a UTF-16 code unit there) and UTF-8, for the Windows host's calls of the
// system's "W" functions. Built on Windows only.
#pragma once

#include <string>
#include <string_view>

namespace text {

// As to_utf16 and to_utf8 (utf16.h): neither direction fails.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// UTF-8 to UTF-16, for text that may not be UTF-8: messages of the system's narrow interfaces may come in
// the ANSI code page instead, and text that is not valid UTF-8 is read in that code page rather than lost.
std::wstring widen(std::string_view narrow);

} // namespace text
