// Text values that hold JSON: a text cell whose content is one JSON object or array is written as that
// value, not as a string, so clients receive structured data stored in plain text columns.
//
// The cell is trimmed of characters at or below U+0020 at both ends. If the trimmed text begins with '{'
// and ends with '}', or begins with '[' and ends with ']', and is exactly one valid JSON value (RFC 8259,
// valid UTF-8, nesting at most kMaxDepth levels), that value is written compactly: whitespace between
// tokens dropped, strings escaped anew by the writer, numbers exactly as they were spelled (1.50 stays
// 1.50, 1e5 stays 1e5). In every other case the full, untrimmed text is written as a string.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "json/writer.h"

namespace json {

// Deeper documents are written as strings rather than risking the parser's recursion on a thread stack.
inline constexpr std::size_t kMaxDepth = 256;

// Keeps its parser between calls, so that encoding many cells allocates nothing after warming up.
class EmbeddedJson {
public:
    EmbeddedJson();
    ~EmbeddedJson();
    EmbeddedJson(const EmbeddedJson&) = delete;
    EmbeddedJson& operator=(const EmbeddedJson&) = delete;

    // Writes `text` as one value, by the rule above.
    void write(Writer& writer, std::string_view text);
    // Writes `text` as the object or array it holds and returns true; returns false, having written
    // nothing, when by the rule above it would be written as a string.
    bool write_container(Writer& writer, std::string_view text);

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// One-off form of EmbeddedJson::write.
void write_text_value(Writer& writer, std::string_view text);

} // namespace json
