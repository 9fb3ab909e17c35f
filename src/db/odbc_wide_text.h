// Text as the ODBC backend hands it to the driver and reads it back: UTF-16, in the driver's SQLWCHAR
// units. The "W" functions are the only ones whose text means the same under unixODBC and on Windows, so
// every statement, parameter, name and message crosses the driver in this form and is UTF-8 elsewhere.
#pragma once

#include "db/odbc_api.h"
#include "text/utf16.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR must be a UTF-16 code unit");

using Wide = std::vector<SQLWCHAR>;

inline Wide to_wide(std::string_view utf8) {
    const std::u16string units = text::to_utf16(utf8);
    return Wide(units.begin(), units.end());
}

inline std::string from_wide(const SQLWCHAR* data, std::size_t size) {
    std::u16string units(size, u'\0');
    std::copy_n(data, size, units.begin());
    return text::to_utf8(units);
}

} // namespace db::odbc
