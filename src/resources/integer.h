// The conversion of a path key to a 32-bit integer, with the leniency clients of the service rely on:
// leading blanks, a sign, and hexadecimal introduced by "$", "x" or "0x" (either case of x).
#pragma once

#include "text/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace resources {

// Throws text::EncodingError "'<text>' is not a valid integer value for Integer type" for anything else,
// an empty text, or a value outside the 32-bit signed range.
std::int32_t to_integer(std::string_view key);

// The text of that failure for `key`, whole, also when the key holds a NUL.
std::string conversion_message(std::string_view key);

} // namespace resources
