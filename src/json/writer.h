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
#include <cstring>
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
    std::string text_;       // "key": and padding up to a multiple of kBlock bytes, copied block by block
    std::size_t length_ = 0; // without the padding
    static constexpr std::size_t kBlock = 16;
};

// Writes JSON values (usually one array or object) into `out`, placing the separators itself.
// The caller is responsible for a well-formed sequence of calls: a key before each object member,
// balanced begin/end.
//
// The text is gathered in a buffer inside the writer and appended to `out` in large pieces, so that
// writing needs no bounds check per byte: `out` holds the whole text once the outermost value is closed
// (or a single value written); a value left open when the writer is destroyed leaves `out` incomplete.
class Writer {
public:
    explicit Writer(std::string& out) noexcept : out_(out) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void begin_array();
    void end_array();
    void begin_object();
    void end_object();

    void key(std::string_view utf8);
    void key(const EscapedKey& key) {
        // Copied in whole blocks, padding included, which is cheaper than a copy of the exact length.
        const std::size_t padded = key.text_.size();
        char* p = begin_value(room(1 + padded));
        for (std::size_t i = 0; i < padded; i += EscapedKey::kBlock)
            std::memcpy(p + i, key.text_.data() + i, EscapedKey::kBlock);
        need_comma_ = false;
        commit(p + key.length_);
    }

    void string(std::string_view utf8);
    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();
    // A number literal that is already valid JSON, written as it is.
    void number_literal(std::string_view text);

    // Makes room in `out` for `bytes` more bytes of text, so that a big result grows it in one step.
    void reserve(std::size_t bytes) { out_.reserve(size() + bytes); }
    // Bytes of text written so far, including what `out` held before.
    std::size_t size() const noexcept { return out_.size() + used_; }

    // A point to return to when a value turns out not to be writable after all.
    struct Mark {
        std::size_t size;
        bool need_comma;
        int depth;
    };
    Mark mark() const noexcept { return {size(), need_comma_, depth_}; }
    void rollback(Mark m);

private:
    static constexpr std::size_t kBuffer = 8192;

    // Room for at least `bytes` bytes; the pointer is where the text goes on.
    char* room(std::size_t bytes) {
        if (kBuffer - used_ >= bytes) return buffer_ + used_;
        return make_room(bytes);
    }
    char* make_room(std::size_t bytes);
    // The text now goes on at `end`; a complete outermost value goes to `out`.
    void commit(char* end) {
        if (direct_) return commit_direct(end);
        used_ = static_cast<std::size_t>(end - buffer_);
        if (depth_ == 0) flush();
    }
    void commit_direct(char* end);
    void flush();
    char* begin_value(char* p) noexcept {
        if (need_comma_) *p++ = ',';
        need_comma_ = true;
        return p;
    }
    void append_raw(std::string_view text);

    std::string& out_;
    char buffer_[kBuffer]; // text not yet in out_: its first used_ bytes
    std::size_t used_ = 0;
    bool direct_ = false; // the value being written is too big for the buffer and goes straight to out_
    // Whether the next key or value follows a sibling. One flag suffices without a nesting stack: after a
    // begin or a key the next thing is the first of its kind, after any value or end it is not.
    bool need_comma_ = false;
    int depth_ = 0; // arrays and objects open
};

} // namespace json
