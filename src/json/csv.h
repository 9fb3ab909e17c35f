// CSV (RFC 4180) as lists are written in it, for clients that open lists in a spreadsheet: the text is
// UTF-8 and starts with a byte-order mark, by which spreadsheets know it is UTF-8; fields are separated by
// commas and records end in CR LF. A field holding a comma, a quote or a line break (CR or LF) is quoted,
// its quotes doubled. Each ill-formed UTF-8 sequence in a field (its maximal invalid subpart) becomes
// U+FFFD, as the JSON writer does (json/writer.h), so a text field holds exactly what the same text reads
// back as from the JSON answer.
//
// Which field each value of a list gives is the row encoder's to say (json/row_encoder.h).
#pragma once

#include <string>
#include <string_view>

namespace json {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Appends CSV records to a caller-owned string, field by field; it places the commas itself.
class CsvWriter {
public:
    explicit CsvWriter(std::string& out) noexcept : out_(out) {}
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void byte_order_mark() { out_ += kByteOrderMark; }
    // A field of UTF-8 text, quoted where the rule above asks.
    void field(std::string_view utf8);
    void empty_field() { separate(); }
    void end_record() {
        out_ += "\r\n";
        first_in_record_ = true;
    }

private:
    void separate() {
        if (!first_in_record_) out_ += ',';
        first_in_record_ = false;
    }
    void append(std::string_view utf8, bool quoted);

    std::string& out_;
    bool first_in_record_ = true;
};

} // namespace json
