// UTF-8 <-> UTF-16 conversion, for everything that meets UTF-16: the ODBC driver's wide functions
// (SQLWCHAR is 16 bits wide both under unixODBC and on Windows, while the narrow functions would follow a
// code page that differs from one system to the next), settings files saved as UTF-16, and the Windows
// system interfaces (wchar_t is a UTF-16 code unit there; wide_windows.h).
//
// Neither direction fails: a malformed UTF-8 sequence or an unpaired surrogate becomes U+FFFD, so that a
// damaged value still arrives (visibly marked) instead of failing a whole list.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

} // namespace text
