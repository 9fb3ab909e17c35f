// UTF-8 <-> UTF-16 conversion for the ODBC backend, which talks to the driver through its wide (UTF-16)
// functions on every platform: SQLWCHAR is 16 bits wide both under unixODBC and on Windows, while the
// narrow functions would follow a code page that differs from one system to the next.
//
// Neither direction fails: a malformed UTF-8 sequence or an unpaired surrogate becomes U+FFFD, so that a
// damaged value still arrives (visibly marked) instead of failing a whole list.
#pragma once

#include <string>
#include <string_view>

namespace db {

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

} // namespace db
