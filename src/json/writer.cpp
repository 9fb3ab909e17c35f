// JSON writer: the buffer and the separator bookkeeping; escaping (escaping.h) and numbers (numbers.h)
// write straight into room it reserves ahead, sized for the worst case of what they write.
#include "json/writer.h"

#include "json/escaping.h"
#include "json/numbers.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace json {

using escaping::escaped_bound;
using escaping::write_escaped;
using numbers::kMaxNumber;
using numbers::write_number;

void append_escaped(std::string& out, std::string_view utf8) {
    const std::size_t start = out.size();
    // Grown to the worst case first, so write_escaped can write without bounds checks; the resize
    // below cuts off what it left unused.
    out.resize(start + escaped_bound(utf8.size()));
    char* end = write_escaped(out.data() + start, utf8);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_number(std::string& out, double value) {
    const std::size_t start = out.size();
    out.resize(start + kMaxNumber);
    char* end = write_number(out.data() + start, value);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

EscapedKey::EscapedKey(std::string_view utf8) {
    text_.push_back('"');
    append_escaped(text_, utf8);
    text_.append("\":");
    length_ = text_.size();
    // Rounds up to whole blocks: a 5-byte text takes 16 bytes, a 17-byte one 32. length_ is taken
    // before this, so Writer::key can copy the padding yet commit only the real text.
    text_.resize((length_ + kBlock - 1) / kBlock * kBlock);
}

char* Writer::make_room(std::size_t bytes) {
    // Text already gathered must reach `out_` before a direct value does, or the two would change
    // places.
    flush();
    if (bytes <= kBuffer) return buffer_;
    // A value bigger than the buffer (a long text) is written into `out` itself.
    const std::size_t start = out_.size();
    out_.resize(start + bytes);
    // Makes the next commit trim `out_` to the end of the text instead of counting buffer bytes.
    direct_ = true;
    return out_.data() + start;
}

void Writer::commit_direct(char* end) {
    out_.resize(static_cast<std::size_t>(end - out_.data()));
    direct_ = false;
}

void Writer::flush() {
    out_.append(buffer_, used_);
    used_ = 0;
}

void Writer::rollback(Mark m) {
    // A mark counts `out_` plus the buffer. With 100 bytes in `out_` and a mark at 150, the buffer
    // keeps 50 if nothing was flushed since; if `out_` has grown to 8000, it is cut back to 150
    // and the buffer emptied.
    if (m.size >= out_.size()) {
        used_ = m.size - out_.size();
    } else {
        out_.resize(m.size);
        used_ = 0;
    }
    need_comma_ = m.need_comma;
    depth_ = m.depth;
}

void Writer::append_raw(std::string_view text) {
    char* p = begin_value(room(1 + text.size()));
    std::memcpy(p, text.data(), text.size());
    commit(p + text.size());
}

void Writer::begin_array() {
    char* p = begin_value(room(2));
    *p++ = '[';
    need_comma_ = false;
    // Raised before commit, which would otherwise take the bracket for a complete outermost value
    // and flush it.
    ++depth_;
    commit(p);
}

void Writer::end_array() {
    char* p = room(1);
    *p++ = ']';
    need_comma_ = true;
    // Lowered before commit, so that closing the outermost array flushes the buffer.
    --depth_;
    commit(p);
}

void Writer::begin_object() {
    char* p = begin_value(room(2));
    *p++ = '{';
    need_comma_ = false;
    ++depth_;
    commit(p);
}

void Writer::end_object() {
    char* p = room(1);
    *p++ = '}';
    need_comma_ = true;
    --depth_;
    commit(p);
}

void Writer::key(std::string_view utf8) {
    char* p = begin_value(room(1 + 3 + escaped_bound(utf8.size())));
    *p++ = '"';
    p = write_escaped(p, utf8);
    *p++ = '"';
    *p++ = ':';
    // begin_value has just set the flag; cleared again, it keeps a comma from following the colon.
    need_comma_ = false;
    commit(p);
}

void Writer::string(std::string_view utf8) {
    char* p = begin_value(room(1 + 2 + escaped_bound(utf8.size())));
    *p++ = '"';
    p = write_escaped(p, utf8);
    *p++ = '"';
    commit(p);
}

void Writer::number(double value) {
    char* p = begin_value(room(1 + kMaxNumber));
    commit(write_number(p, value));
}

void Writer::integer(std::int64_t value) {
    // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of
    // room.
    char* p = begin_value(room(1 + 20));
    commit(std::to_chars(p, p + 20, value).ptr);
}

void Writer::boolean(bool value) {
    // A copy of fixed length, the text's own length then kept.
    char* p = begin_value(room(1 + 8));
    std::memcpy(p, value ? "true\0\0\0\0" : "false\0\0\0", 8);
    commit(p + (value ? 4 : 5));
}

void Writer::null() {
    char* p = begin_value(room(1 + 4));
    std::memcpy(p, "null", 4);
    commit(p + 4);
}

void Writer::number_literal(std::string_view text) {
    append_raw(text);
}

} // namespace json
