// The CSV form of a list (RFC 4180), for clients that open lists in a spreadsheet: a header row of the
// JSON answer's member keys, then one record per row, each field the value as the JSON answer gives it:
// a string's text (its JSON escapes undone), a number, true or false as written, an embedded object or
// array as its JSON text, null as an empty field. Fields holding a comma, a quote or a line break are
// quoted, quotes doubled; records end in CR LF. The text is UTF-8 and starts with a byte-order mark, by
// which spreadsheets know it is UTF-8.
#pragma once

#include "json/error.h"

#include <string>
#include <string_view>

namespace json {

// Appends the CSV form of `rows`, a JSON array of objects that all have the same members in the same
// order (as json::encode_rows writes them), to `out`. Throws json::Error for any other text.
void rows_to_csv(std::string_view rows, std::string& out);

} // namespace json
