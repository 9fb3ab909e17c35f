// Failures of the JSON output layer and the wire texts they carry.
//
// The row encoder throws json::Error when a result set cannot be written: a column whose type has no JSON
// form, or a stored value that does not have the shape its column type promises. The message reaches the
// client on the front's error page, so the one text clients may match on is defined here once.
#pragma once

#include <stdexcept>
#include <string_view>

namespace json {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Followed by the column's member key in double quotes.
inline constexpr std::string_view kNoJsonFormMessage = "Cannot find type for field ";

} // namespace json
