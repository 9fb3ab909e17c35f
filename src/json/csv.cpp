// A list's CSV form, read off its JSON answer; see csv.h.
//
// The JSON is read with a small scanner rather than parsed into values: the fields are the JSON's own
// texts (a number exactly as the answer writes it), and only strings are decoded.
#include "json/csv.h"

#include "text/utf16.h"

#include <vector>

namespace json {
namespace {

// Turns a JSON array of objects into CSV in a single pass, without building a tree. rows_to_csv
// drives the Scanner, whose position moves forward through the text, and passes the keys and
// values it returns to append_field for quoting. The first object's keys become the header line;
// later keys are read but not compared, so values land in columns by position and the objects need
// the same keys in the same order. Malformed input throws, and the output is then put back as it
// was.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A cursor over the JSON text. The public calls skip blanks before they look at a character, so
// callers need not care about layout.
class Scanner {
public:
    // Keeps a view, so the text must outlive the scanner.
    explicit Scanner(std::string_view text) : text_(text) {}

    void expect(char c) {
        blanks();
        if (pos_ >= text_.size() || text_[pos_] != c) fail();
        ++pos_;
    }
    // Takes `c` when it comes next.
    bool take(char c) {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool at_end() {
        blanks();
        return pos_ == text_.size();
    }

    // A string's text, its escapes undone.
    std::string string() {
        expect('"');
        std::string out;
        std::u16string units; // \u escapes in a row, decoded together so that surrogate pairs join
        const auto flush = [&] {
            if (units.empty()) return;
            out += text::to_utf8(units);
            units.clear();
        };
        for (;;) {
            if (pos_ >= text_.size()) fail();
            const char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                flush();
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail();
            const char e = text_[pos_++];
            if (e == 'u') {
                units += static_cast<char16_t>(hex4());
                continue;
            }
            flush();
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: fail();
            }
        }
        flush();
        return out;
    }

    // Any value as a field: a string decoded, null empty, anything else its JSON text.
    std::string field() {
        blanks();
        if (pos_ >= text_.size()) fail();
        // Strings leave here, so the text "null" in quotes stays the word null, while a bare null
        // becomes an empty field further down.
        if (text_[pos_] == '"') return string();
        // Remembers where the value begins, so that its text can be cut out unchanged: 1.50 stays
        // 1.50, and a nested object keeps its own spacing.
        const auto start = pos_;
        if (text_[pos_] == '{' || text_[pos_] == '[') {
            skip_structure();
        } else {
            while (pos_ < text_.size() && text_.find_first_of(",}] \t\r\n", pos_) != pos_) ++pos_;
        }
        const auto raw = text_.substr(start, pos_ - start);
        // Nothing stood where a value belongs, as in {"a":,}.
        if (raw.empty()) fail();
        return raw == "null" ? std::string() : std::string(raw);
    }

private:
    void blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\n'))
            ++pos_;
    }

    // Takes exactly four hex digits of either case, four bits each: 00e9 goes 0, 0, 0xe, 0xe9. The
    // result is at most 0xFFFF and fits one UTF-16 unit.
    unsigned hex4() {
        if (text_.size() - pos_ < 4) fail();
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            value <<= 4;
            if (h >= '0' && h <= '9') value |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') value |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') value |= static_cast<unsigned>(h - 'A' + 10);
            else fail();
        }
        return value;
    }

    // Past an object or array, strings inside it included.
    void skip_structure() {
        // The caller stops on the opening bracket, so the first character read raises this to 1.
        // In [1,"]"] the quoted bracket is passed over as string content, and the last one brings
        // the depth back to 0.
        std::size_t depth = 0;
        bool in_string = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (in_string) {
                // Steps over the escaped character, so that \" does not end the string.
                if (c == '\\') ++pos_;
                else if (c == '"') in_string = false;
            } else if (c == '"') {
                in_string = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return;
            }
        }
        fail();
    }

    [[noreturn]] static void fail() { throw Error("the list's JSON cannot be written as CSV"); }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

// Appends to `out` and leaves what was there before alone. An empty array gives the byte order
// mark and no header, as there is no object to take keys from.
void rows_to_csv(std::string_view rows, std::string& out) {
    const auto start = out.size();
    try {
        Scanner scan(rows);
        out += kByteOrderMark;
        scan.expect('[');
        bool first_row = true;
        std::vector<std::string> fields;
        if (!scan.take(']')) {
            do {
                scan.expect('{');
                std::vector<std::string> keys;
                fields.clear();
                if (!scan.take('}')) {
                    do {
                        keys.push_back(scan.string());
                        scan.expect(':');
                        fields.push_back(scan.field());
                    } while (scan.take(','));
                    scan.expect('}');
                }
                // Written once the whole first object has been read, since keys and values arrive
                // interleaved.
                if (first_row) {
                    for (std::size_t i = 0; i < keys.size(); ++i) {
                        if (i > 0) out += ',';
                        append_field(out, keys[i]);
                    }
                    out += "\r\n";
                    first_row = false;
                }
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    if (i > 0) out += ',';
                    append_field(out, fields[i]);
                }
                out += "\r\n";
            } while (scan.take(','));
            scan.expect(']');
        }
        // Text after the closing bracket means the input was not one complete array.
        if (!scan.at_end()) throw Error("the list's JSON cannot be written as CSV");
    } catch (...) {
        // Cuts off the partial output, so a caller that catches the error finds `out` with its
        // earlier content.
        out.resize(start);
        throw;
    }
}

} // namespace json
