// Byte-level reading and writing for the scripted TDS server: little-endian integers, UCS-2 strings and
// the length-prefixed string forms of the protocol (B_VARCHAR with a one-byte, US_VARCHAR with a two-byte
// length in characters). Reading is bounds-checked, so a malformed message from the driver ends the
// session with an exception instead of reading past its end.
#pragma once

#include "text/utf16.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tds {

// Builds and parses protocol messages as flat byte strings. Bytes appends at the end, and its
// append methods return the object so that calls chain. Reader moves a cursor over a received
// message, and its reads go through one bounds-checked take, which throws ProtocolError before the
// cursor moves. Strings are UTF-8 on the caller's side and UTF-16LE in the message.
struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        data_ += static_cast<char>(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return le(v, 2); }
    Bytes& u32(std::uint32_t v) { return le(v, 4); }
    Bytes& u64(std::uint64_t v) { return le(v, 8); }
    Bytes& u16be(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v >> 8));
        return u8(static_cast<std::uint8_t>(v));
    }
    // Emits the low `size` bytes, lowest first: le(0x1234, 3) appends 34 12 00. `size` must not
    // exceed 8, because shifting a 64-bit value by 64 or more is undefined.
    Bytes& le(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& raw(std::string_view bytes) {
        data_ += bytes;
        return *this;
    }
    // UTF-8 in, UTF-16LE out.
    Bytes& ucs2(std::string_view utf8) { return raw(ucs2_bytes(utf8)); }
    // The prefix counts UTF-16 code units, not UTF-8 bytes: "é" is two bytes in and comes out as
    // 01 E9 00. A character that needs a surrogate pair counts as two.
    Bytes& b_varchar(std::string_view utf8) {
        const auto units = text::to_utf16(utf8);
        u8(static_cast<std::uint8_t>(units.size()));
        return ucs2(utf8);
    }
    Bytes& us_varchar(std::string_view utf8) {
        const auto units = text::to_utf16(utf8);
        u16(static_cast<std::uint16_t>(units.size()));
        return ucs2(utf8);
    }

    std::size_t size() const { return data_.size(); }
    const std::string& str() const { return data_; }
    std::string& str() { return data_; }

    static std::string ucs2_bytes(std::string_view utf8) {
        std::string out;
        for (const char16_t unit : text::to_utf16(utf8)) {
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
        return out;
    }

private:
    std::string data_;
};

// Holds only a view, so the buffer must outlive the reader and the views that take returns.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::uint64_t u64() { return le(8); }
    std::uint16_t u16be() {
        const auto b = take(2);
        return static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                          static_cast<unsigned char>(b[1]));
    }
    // Goes from the last byte back to the first, so bytes 34 12 give 0x12, then 0x1234.
    std::uint64_t le(int size) {
        const auto b = take(static_cast<std::size_t>(size));
        std::uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return v;
    }
    std::string_view take(std::size_t n) {
        // pos_ never exceeds the size, so this subtraction cannot wrap, whereas pos_ + n could for
        // a huge n.
        if (n > data_.size() - pos_) throw ProtocolError("message ends early");
        const auto out = data_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    // `chars` UTF-16 code units, returned as UTF-8.
    std::string ucs2(std::size_t chars) { return utf8_of_ucs2(take(chars * 2)); }
    std::string b_varchar() { return ucs2(u8()); }
    std::string us_varchar() { return ucs2(u16()); }

    bool done() const { return pos_ == data_.size(); }
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) {
        // The end itself is a valid position, where done() is true. Rejecting anything beyond it
        // keeps the bound that take relies on.
        if (pos > data_.size()) throw ProtocolError("offset beyond the message");
        pos_ = pos;
    }
    std::string_view data() const { return data_; }

    static std::string utf8_of_ucs2(std::string_view bytes) {
        // The division ignores an odd last byte. Below, the unsigned casts keep bytes from 0x80 up
        // from sign-extending over the other half of the unit.
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        return text::to_utf8(units);
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

} // namespace tds
