// The JSON writer's number format (writer.h): 15 significant digits, the exact binary value rounded half
// away from zero.
//
// Numbers are rounded to 15 digits by exact integer arithmetic where 128 bits hold the work (values from
// about 1e-7 to 1e15), otherwise from the shortest decimal form that reads back as the same double, and in
// the one case that form cannot settle by a slower exact path; each way rounds the exact binary value. For
// the writer (writer.cpp); others append through json::Writer or json::append_number (writer.h).
#pragma once

#include <cstddef>

namespace json::numbers {

// "-0.000" and 15 digits, or "-d." and 14 digits and "E-324".
constexpr std::size_t kMaxNumber = 32;

// Writes `value` at `p`, which has room for kMaxNumber bytes; returns the end.
char* write_number(char* p, double value);

} // namespace json::numbers
