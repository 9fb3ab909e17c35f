// Percent-decoding and the query dictionary.
//
// The query string is split into pieces at "&" (and at CR or LF), a double quote opening a stretch in
// which "&" does not split; each whole piece is percent-decoded ("%XX" a byte, "%%" a percent sign,
// "+" a blank) and only then split at its first "=". So an encoded "&" stays inside a value while an
// encoded "=" in a name splits there. The decoded bytes are read as UTF-8. A later name replaces an
// earlier one; names keep their case and are looked up exactly.
#pragma once

#include "text/error.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace http {

using QueryDict = std::map<std::string, std::string, std::less<>>;

// Decodes "%XX", "%%" and "+"; throws text::EncodingError for a "%" not followed by two hexadecimal digits.
// The result is valid UTF-8: byte sequences that are not become U+FFFD.
std::string percent_decode(std::string_view text);

// Same decoding, but a malformed escape is kept as written: for showing a path on the error page.
std::string percent_decode_lenient(std::string_view text);

QueryDict parse_query(std::string_view query_string);

// Every name and value of the query string in order, repeated names included, decoded as parse_query
// decodes them (a piece without "=" is a value with an empty name). Throws as percent_decode.
void for_each_query_pair(std::string_view query_string,
                         const std::function<void(std::string name, std::string value)>& take);

} // namespace http
