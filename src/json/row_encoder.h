// The JSON form of a result set: an array with one object per row, in row order, and one member per
// column, in column order, keyed by json::member_key of the column's name. Columns whose key is empty are
// left out (and their values never read). NULL is null for every column type; other values are written by
// the column's type kind:
//
//   Char                  string, trailing blanks removed, leading blanks kept
//   Text, Unknown         string, or the JSON object/array the text holds (json/embedded.h)
//   Guid                  string "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
//   Bit                   true or false
//   Integer               number
//   Decimal               number, 15 significant digits (json/writer.h)
//   Real                  number: the single-precision value widened, so 0.1 gives 0.100000001490116
//   Date, Time, DateTime  string "YYYY-MM-DD", "hh:mm:ss.zzz", "YYYY-MM-DDThh:mm:ss.zzzZ" (json/values.h)
//   Image, Binary         string in Base64, "" when empty (rowversion too, so tables that carry one list)
//
// The CSV form of the same rows (json/csv.h) has a header record of the member keys, then one record per
// row, each field the text of the value the JSON form has: a string's text, a number and true or false
// as written, an embedded object or array as its JSON text, null (a NaN or an infinity too) as an empty
// field. Each field is thus what a client reads from the JSON answer.
#pragma once

#include <functional>
#include <string>

#include "db/connection.h"
#include "text/error.h"

namespace json {

// The OData forms (json/odata.h) are an array of the same rows, written as an entity set's "value":
// members named by their property names, values in OData's JSON forms; with IEEE754Compatible, 64-bit
// integers and decimals as strings.
enum class Format { json, csv, odata, odata_ieee754_compatible };

// Appends `st`'s rows to `out` in `format`. The statement must be positioned on its first row (the caller's
// first step() returned true, which is how it knows the result is not empty); that row and every following
// one are written, and the statement is left exhausted. With `max_rows`, at most that many are
// written; true when a row was left unwritten (the statement is then positioned on it).
//
// Throws text::EncodingError for a stored date, time or GUID that does not parse; db::Error from the
// statement passes through. On any failure `out` is restored to its size on entry, so no partial answer is
// left behind.
void encode_rows(db::Statement& st, std::string& out, Format format = Format::json);
// `on_last_row`, when given, is called on the page's last row (the max_rows-th, after it is written and
// before the statement moves on) when the page is full.
bool encode_rows(db::Statement& st, std::string& out, std::size_t max_rows, Format format = Format::json,
                 const std::function<void(db::Statement&)>& on_last_row = {});

} // namespace json
