// UTF-8 decoding and encoding, shared by every part of the program that reads text from outside (request
// bytes, settings files, database values) or hands it on in another form.
//
// Only well-formed UTF-8 decodes: no overlong forms, no surrogates, nothing above U+10FFFF. An ill-formed
// sequence is reported with the length of its maximal subpart (the longest prefix that could have begun a
// well-formed sequence, at least one byte), so that the character after it is never swallowed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacement = 0xFFFD;

struct CodePoint {
    char32_t value;     // kReplacement when not valid
    std::size_t length; // bytes taken from the input, at least 1
    bool valid;
};

// The character at the start of `s`, which must not be empty.
CodePoint decode(std::string_view s);

void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view s);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

} // namespace text
