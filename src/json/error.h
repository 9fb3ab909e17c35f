// Failures of the JSON output layer.
//
// The row encoder throws json::Error when a result set cannot be written: a stored value that does not
// have the shape its column type promises. The message reaches the client on the front's error page.
#pragma once

#include "text/error.h"

namespace json {

struct Error : text::EncodingError {
    using text::EncodingError::EncodingError;
};

} // namespace json
