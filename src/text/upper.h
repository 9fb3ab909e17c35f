// Upper-casing of UTF-8 text, shared by the SQLite backend (its ZUPPER function) and the list filter
// builder (request values), so that both sides of a case-blind comparison are cased the same way.
//
// The mapping is one for one per code point (simple case mapping): "ção" becomes "ÇÃO", while "ß" stays
// "ß" instead of growing into "SS". Bytes that are not valid UTF-8 are copied unchanged.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string upper_case(std::string_view utf8);

// The same, written into `out` (replacing what it held), so a caller can reuse one buffer.
void upper_case_into(std::string& out, std::string_view utf8);

// Compares the upper case of two texts exactly as upper_case(a).compare(upper_case(b)) does, without
// allocating or asking the case tables while the texts are ASCII: only from the first non-ASCII byte on
// are the rests upper-cased.
int compare_upper_case(std::string_view a, std::string_view b);

} // namespace text
