// CSV fields; see csv.h.
//
// A field is read once for the bytes that make it quoted and for bytes beyond ASCII. Only a text that has
// the latter is checked for well-formed UTF-8, and only an ill-formed one is copied to be mended, so the
// usual field (a name, a code, a number) is appended as it is.
#include "json/csv.h"

#include "text/utf8.h"

namespace json {

void CsvWriter::field(std::string_view utf8) {
    separate();
    bool quoted = false;
    bool beyond_ascii = false;
    for (const char c : utf8) {
        quoted |= (c == ',') | (c == '"') | (c == '\r') | (c == '\n');
        beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
    }
    if (beyond_ascii && !text::is_valid_utf8(utf8)) return append(text::to_valid_utf8(utf8), quoted);
    append(utf8, quoted);
}

void CsvWriter::append(std::string_view text, bool quoted) {
    if (!quoted) {
        out_ += text;
        return;
    }
    out_ += '"';
    for (auto quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
        out_.append(text.data(), quote + 1);
        out_ += '"';
        text.remove_prefix(quote + 1);
    }
    out_ += text;
    out_ += '"';
}

} // namespace json
