// The column-name-to-key rule. It works on UTF-8 bytes: only ASCII bytes are ever changed, and every byte
// of a multi-byte character is >= 0x80, so a character after an underscore is copied whole and unchanged
// just as the rule asks for any non-ASCII character.
#include "json/keys.h"

namespace json {
namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string member_key(std::string_view column_name) {
    std::string key;
    key.reserve(column_name.size());
    bool after_underscore = false;
    for (const char c : column_name) {
        if (c == ' ') continue;
        if (after_underscore) {
            key.push_back(ascii_upper(c)); // a second underscore lands here and is kept
            after_underscore = false;
        } else if (c == '_') {
            after_underscore = true;
        } else {
            key.push_back(ascii_lower(c));
        }
    }
    return key;
}

} // namespace json
