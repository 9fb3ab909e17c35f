// Streaming JSON writer: appends compact JSON text to one caller-owned std::string, with no document tree.
//
// Every string, keys included, is written as pure ASCII: the characters U+0020..U+007F stand for
// themselves (DEL too), except '"', '\' and '/', which are escaped; the usual short escapes cover
// backspace, tab, line feed, form feed and carriage return; every other UTF-16 code unit is written as
// \uXXXX with upper-case hex digits, so a character outside the Basic Multilingual Plane becomes two
// surrogate escapes. Input text is UTF-8; each ill-formed byte sequence (its maximal invalid subpart)
// becomes U+FFFD, so the output is always valid JSON whatever the database holds.
//
// Doubles are written with 15 significant digits, the exact binary value rounded half away from zero
// (1550.300048828125 gives 1550.30004882813), trailing zeros dropped, in fixed notation when the
// value has between -3 and 15 digits before the decimal point (negative counts for values below 1), and
// otherwise in exponent notation such as 1E-5 or -1.5E20. NaN and infinities have no JSON form and are
// written as null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace json {

// Appends `utf8` escaped as above, without the surrounding quotes.
void append_escaped(std::string& out, std::string_view utf8);
// Appends `value` by the number rule above.
void append_number(std::string& out, double value);

// A member key escaped once, for keys written in every row.
class EscapedKey {
public:
    explicit EscapedKey(std::string_view utf8);

private:
    friend class Writer;
    std::string text_; // "key":
};

// Writes one JSON value (usually an array or object) into `out`, placing the separators itself.
// The caller is responsible for a well-formed sequence of calls: a key before each object member,
// balanced begin/end.
class Writer {
public:
    explicit Writer(std::string& out) noexcept : out_(out) {}

    void begin_array();
    void end_array();
    void begin_object();
    void end_object();

    void key(std::string_view utf8);
    void key(const EscapedKey& key);

    void string(std::string_view utf8);
    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();
    // A number literal that is already valid JSON, written as it is.
    void number_literal(std::string_view text);

    // A point to return to when a value turns out not to be writable after all.
    struct Mark {
        std::size_t size;
        bool need_comma;
    };
    Mark mark() const noexcept { return {out_.size(), need_comma_}; }
    void rollback(Mark m) noexcept;

    std::string& buffer() noexcept { return out_; }

private:
    void begin_value() {
        if (need_comma_) out_.push_back(',');
        need_comma_ = true;
    }

    std::string& out_;
    // Whether the next key or value follows a sibling. One flag suffices without a nesting stack: after a
    // begin or a key the next thing is the first of its kind, after any value or end it is not.
    bool need_comma_ = false;
};

} // namespace json
