// Describing the columns of a result and reading, converting and writing out their cells; see
// odbc_cells.h.
#include "db/odbc_cells.h"
#include "db/odbc_wide_text.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace db::odbc {
namespace {

// The ODBC SQL types by number, as every driver manager defines them; the SQL Server specific ones come
// from Microsoft's driver headers, which unixODBC does not ship.
enum SqlType : int {
    kChar = 1,
    kNumeric = 2,
    kDecimal = 3,
    kInteger = 4,
    kSmallInt = 5,
    kFloat = 6,
    kRealType = 7,
    kDouble = 8,
    // Dates and times have two sets of numbers, 9 to 11 from ODBC 2 and 91 to 93 from ODBC 3.
    // kind_from_sql_type accepts both, so a driver reporting either gets the same kind.
    kDateV2 = 9,
    kTimeV2 = 10,
    kTimestampV2 = 11,
    kVarChar = 12,
    kTypeDate = 91,
    kTypeTime = 92,
    kTypeTimestamp = 93,
    kLongVarChar = -1,
    kBinary = -2,
    kVarBinary = -3,
    kLongVarBinary = -4,
    kBigInt = -5,
    kTinyInt = -6,
    kBit = -7,
    kWChar = -8,
    kWVarChar = -9,
    kWLongVarChar = -10,
    kGuid = -11,
    kSsVariant = -150,
    kSsXml = -152,
    kSsTime2 = -154,
    kSsTimestampOffset = -155,
};

// The largest varbinary(n); a bigger column size (or none) is varbinary(max).
constexpr std::uint64_t kMaxFixedBinary = 8000;

// The kind settles how cells are read, except for decimal: kind_from_sql_type gives that kind to
// exact and floating types alike, so sql_type is needed to tell them apart. SQL_NUMERIC is read as
// digits, SQL_FLOAT as a double.
Fetch fetch_for(TypeKind kind, SQLSMALLINT sql_type) {
    switch (kind) {
    case TypeKind::fixed_text:
    case TypeKind::text:
    case TypeKind::unknown:
        return Fetch::wide_text;
    case TypeKind::guid:
        return Fetch::guid;
    case TypeKind::bit:
        return Fetch::bit;
    case TypeKind::integer:
        return Fetch::integer;
    case TypeKind::decimal:
        // decimal, numeric and money come as their exact digits, which parse to the nearest double.
        return sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC ? Fetch::exact_number : Fetch::double_;
    case TypeKind::real:
        return Fetch::float_;
    case TypeKind::date:
        return Fetch::date;
    case TypeKind::time:
        return Fetch::time;
    case TypeKind::date_time:
        return Fetch::timestamp;
    case TypeKind::image:
    case TypeKind::binary:
        return Fetch::binary;
    }
    // Reached only by a value outside the listed kinds. With no default label above, a compiler
    // can warn when a newly added kind has no case.
    return Fetch::wide_text;
}

// True for the fetches whose value is kept in Cell's integer or real instead of its bytes.
// cell_text relies on this to know that empty bytes mean a number not yet written out.
bool is_number(Fetch fetch) {
    return fetch == Fetch::integer || fetch == Fetch::bit || fetch == Fetch::exact_number ||
           fetch == Fetch::double_ || fetch == Fetch::float_;
}

// Pads with zeros up to the width but never cuts: 7 at width 2 gives "07", 123 at width 2 gives
// "123". The array holds any 32-bit value, and max keeps a negative result of snprintf from
// becoming a huge length.
void append_digits(std::string& out, unsigned value, int width) {
    std::array<char, 12> digits{};
    const int size = std::snprintf(digits.data(), digits.size(), "%0*u", width, value);
    out.append(digits.data(), static_cast<std::size_t>(std::max(size, 0)));
}

void append_date(std::string& out, int year, unsigned month, unsigned day) {
    append_digits(out, static_cast<unsigned>(year), 4);
    out += '-';
    append_digits(out, month, 2);
    out += '-';
    append_digits(out, day, 2);
}

// 'HH:MM:SS' and, when there is one, the fraction of a second (given in nanoseconds) without trailing zeros.
void append_time(std::string& out, unsigned hour, unsigned minute, unsigned second, unsigned nanoseconds) {
    append_digits(out, hour, 2);
    out += ':';
    append_digits(out, minute, 2);
    out += ':';
    append_digits(out, second, 2);
    // A whole second gets no point at all. The return also guarantees a non-zero digit for the
    // trimming below.
    if (nanoseconds == 0) return;
    std::string fraction;
    // Nine digits keep each digit in its decimal place before the zeros are trimmed: 5000000 ns
    // becomes "005000000" and then ".005"; without the padding it would read ".5".
    append_digits(fraction, nanoseconds, 9);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += '.';
    out += fraction;
}

// Reads a fixed-size value (zero for NULL) and marks the cell NULL or not.
template <typename T> T get_fixed(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT c_type, Cell& c) {
    // The driver leaves the target untouched for NULL, so this initial zero is what the caller
    // then gets.
    T value{};
    SQLLEN indicator = 0;
    check(SQLGetData(statement, number, c_type, &value, sizeof(T), &indicator), SQL_HANDLE_STMT, statement);
    c.null = indicator == SQL_NULL_DATA;
    return value;
}

// Reads a value of any length in chunks, appending its bytes to `out`; returns false for NULL.
bool get_chunks(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT c_type, std::string& out) {
    // The driver ends each chunk of characters with a terminator that counts towards the buffer
    // size, while binary data has none. Adding it to the size makes a full chunk carry exactly
    // `room` (65536) bytes of data for each of the three C types read here.
    const std::size_t terminator = c_type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : c_type == SQL_C_CHAR ? 1 : 0;
    std::array<char, 64 * 1024 + sizeof(SQLWCHAR)> buffer;
    const std::size_t room = buffer.size() - sizeof(SQLWCHAR); // even, so a chunk holds whole UTF-16 units
    const auto size = static_cast<SQLLEN>(room + terminator);
    // Every round but the last fills the buffer, so the rounds are bounded by the value's length.
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, number, c_type, buffer.data(), size, &indicator);
        // After an earlier chunk this means that the value has already come whole, which is a
        // success. On the first round nothing was read, and the cell counts as NULL. It must be
        // tested before check, which would throw for SQL_NO_DATA.
        if (rc == SQL_NO_DATA) return !first;
        check(rc, SQL_HANDLE_STMT, statement);
        if (indicator == SQL_NULL_DATA) return false;
        // The indicator gives the bytes that were left before this call, or SQL_NO_TOTAL when the
        // driver cannot tell. The return code alone is not enough, as it may stand for another
        // warning. A binary value of 100000 bytes first reports 100000, so 65536 are taken and the
        // loop goes on; then it reports 34464, which fit and end it.
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                               (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room);
        const std::size_t got = truncated ? room : std::min(static_cast<std::size_t>(indicator), room);
        out.append(buffer.data(), got);
        if (!truncated) return true;
    }
}

std::string number_text(Fetch fetch, const Cell& c) {
    // 32 characters hold the longest 64-bit integer (20) and the longest shortest-form double
    // (24). to_chars ignores the locale and writes the fewest digits that read back to the same
    // double, so a numeric 10.50 comes out as "10.5".
    std::array<char, 32> text{};
    const auto [end, error] = fetch == Fetch::integer || fetch == Fetch::bit
                                  ? std::to_chars(text.data(), text.data() + text.size(), c.integer)
                                  : std::to_chars(text.data(), text.data() + text.size(), c.real);
    return error == std::errc{} ? std::string(text.data(), end) : std::string();
}

// The whole text must be the number. from_chars takes no leading blank or plus sign and stops at
// the first character that does not fit, so "12 " fails, and so does "1.5" when T is an integer. A
// value out of T's range fails too.
template <typename T> T parse(std::string_view text, int index) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        throw Error("column " + std::to_string(index) + " holds no number: \"" + std::string(text) + '"');
    return value;
}

// A cell as a number of type T: numbers converted, text parsed, 0 for NULL.
template <typename T> T cell_number(Fetch fetch, const Cell& c, int index) {
    // This comes before the value is looked at for two reasons: parse would throw on the empty
    // bytes of a NULL text, and read_cell leaves `real` as it was for a NULL exact number, so a
    // reused cell may still hold an earlier row's value.
    if (c.null) return 0;
    switch (fetch) {
    case Fetch::integer:
    case Fetch::bit:
        return static_cast<T>(c.integer);
    case Fetch::exact_number:
    case Fetch::double_:
    case Fetch::float_:
        // For an integer T the fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<T>(c.real);
    default:
        // Everything kept as bytes lands here, dates, times and GUIDs included. A date such as
        // 2025-01-31 throws, because parsing stops at the first hyphen.
        return parse<T>(c.bytes, index);
    }
}

} // namespace

TypeKind kind_from_sql_type(int sql_type, std::uint64_t column_size, std::string_view type_name) {
    switch (sql_type) {
    case kChar:
    case kWChar:
        return TypeKind::fixed_text;
    case kVarChar:
    case kWVarChar:
    case kLongVarChar:
    case kWLongVarChar:
        return TypeKind::text;
    case kGuid:
        return TypeKind::guid;
    case kBit:
        return TypeKind::bit;
    case kTinyInt:
    case kSmallInt:
    case kInteger:
    case kBigInt:
        return TypeKind::integer;
    // Exact and floating types share one kind here, and only the 4-byte real has its own. Callers
    // that need the difference must keep the SQL type, as describe_column does for fetch_for.
    case kNumeric:
    case kDecimal:
    case kFloat:
    case kDouble:
        return TypeKind::decimal;
    case kRealType:
        return TypeKind::real;
    case kDateV2:
    case kTypeDate:
        return TypeKind::date;
    case kTimeV2:
    case kTypeTime:
    case kSsTime2:
        return TypeKind::time;
    case kTimestampV2:
    case kTypeTimestamp:
        return TypeKind::date_time;
    case kLongVarBinary:
        // Drivers report image and varbinary(max) alike; both are large objects. A rowversion never is.
        return boost::beast::iequals(type_name, "timestamp") || boost::beast::iequals(type_name, "rowversion")
                   ? TypeKind::binary
                   : TypeKind::image;
    case kVarBinary:
        // A size of 0 stands for no stated limit. varbinary(50) and varbinary(8000) are binary; 0
        // or 2147483647 makes the column an image.
        return column_size == 0 || column_size > kMaxFixedBinary ? TypeKind::image : TypeKind::binary;
    case kBinary:
        return TypeKind::binary;
    // These give the same result as default. fetch_for then has unknown columns read as wide text,
    // so their cells hold whatever text the driver converts them to.
    case kSsXml:
    case kSsVariant:
    case kSsTimestampOffset:
    default:
        return TypeKind::unknown;
    }
}

namespace {

// The column's type as Column::type holds it: the driver's type name in lower case (an identity column's
// " identity" left out), with the length of a bounded text or binary type, "(max)" for an unbounded one,
// and a decimal's precision and scale.
std::string type_text(int sql_type, std::uint64_t size, int digits, std::string_view type_name) {
    std::string type;
    for (const char c : type_name)
        type.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (const auto identity = type.find(" identity"); identity != std::string::npos) type.erase(identity);
    const auto bounded = [&type](std::string bounds) {
        type.append("(").append(bounds).append(")");
        return type;
    };
    switch (sql_type) {
    case kChar:
    case kWChar:
    case kBinary:
        return bounded(std::to_string(size));
    case kVarChar:
    case kWVarChar:
    case kVarBinary:
        return bounded(size == 0 || size > kMaxFixedBinary ? std::string("max") : std::to_string(size));
    case kNumeric:
    case kDecimal:
        if (type == "money" || type == "smallmoney") return type;
        return bounded(std::to_string(size) + "," + std::to_string(digits));
    default:
        return type;
    }
}

} // namespace

ColumnInfo describe_column(SQLHSTMT statement, SQLUSMALLINT number) {
    Wide name(256);
    SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    const auto call = [&] {
        check(SQLDescribeColW(statement, number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                              &name_length, &sql_type, &size, &digits, &nullable),
              SQL_HANDLE_STMT, statement);
    };
    call();
    if (name_length >= static_cast<SQLSMALLINT>(name.size())) {
        name.resize(static_cast<std::size_t>(name_length) + 1);
        call();
    }
    std::array<SQLWCHAR, 64> type_name{};
    SQLSMALLINT type_name_bytes = 0;
    check(SQLColAttributeW(statement, number, SQL_DESC_TYPE_NAME, type_name.data(),
                           static_cast<SQLSMALLINT>(sizeof(type_name) - sizeof(SQLWCHAR)), &type_name_bytes,
                           nullptr),
          SQL_HANDLE_STMT, statement);
    const auto type_name_units = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<SQLSMALLINT>(type_name_bytes, 0)) / sizeof(SQLWCHAR),
        type_name.size() - 1);

    ColumnInfo info;
    info.column.name =
        from_wide(name.data(), std::min<std::size_t>(static_cast<std::size_t>(name_length), name.size() - 1));
    const std::string driver_type = from_wide(type_name.data(), type_name_units);
    info.column.kind = kind_from_sql_type(sql_type, size, driver_type);
    info.column.type = type_text(sql_type, size, digits, driver_type);
    info.column.nullable = nullable != SQL_NO_NULLS;
    info.fetch = fetch_for(info.column.kind, sql_type);
    return info;
}

void read_cell(SQLHSTMT statement, SQLUSMALLINT number, Fetch fetch, Cell& c) {
    // Needed when a cell is reused for the next row: cell_text takes non-empty bytes of a number
    // as its text already written, and would hand out the previous row's.
    c.bytes.clear();
    c.null = false;
    switch (fetch) {
    case Fetch::wide_text: {
        std::string units;
        c.null = !get_chunks(statement, number, SQL_C_WCHAR, units);
        // The bytes are copied into real UTF-16 units, since a char buffer may not be read as
        // char16_t directly. Six bytes make three units.
        std::u16string wide(units.size() / 2, u'\0');
        std::copy_n(units.data(), wide.size() * 2, reinterpret_cast<char*>(wide.data()));
        c.bytes = text::to_utf8(wide);
        return;
    }
    case Fetch::binary:
        c.null = !get_chunks(statement, number, SQL_C_BINARY, c.bytes);
        return;
    case Fetch::exact_number: {
        std::string digits;
        c.null = !get_chunks(statement, number, SQL_C_CHAR, digits);
        // A NULL must skip the parsing, which throws on empty text. The error counts columns from
        // 0 while ODBC counts them from 1, hence the subtraction.
        if (!c.null) c.real = parse<double>(digits, number - 1);
        return;
    }
    case Fetch::integer:
        c.integer = get_fixed<SQLBIGINT>(statement, number, SQL_C_SBIGINT, c);
        return;
    case Fetch::bit:
        c.integer = get_fixed<SQLCHAR>(statement, number, SQL_C_BIT, c) != 0;
        return;
    case Fetch::double_:
        c.real = get_fixed<SQLDOUBLE>(statement, number, SQL_C_DOUBLE, c);
        return;
    case Fetch::float_:
        // Single precision as stored; widening to double is exact.
        c.real = get_fixed<SQLREAL>(statement, number, SQL_C_FLOAT, c);
        return;
    case Fetch::date: {
        const auto value = get_fixed<SQL_DATE_STRUCT>(statement, number, SQL_C_TYPE_DATE, c);
        if (!c.null) append_date(c.bytes, value.year, value.month, value.day);
        return;
    }
    case Fetch::time:
    case Fetch::timestamp: {
        // A time of day also comes as a timestamp, the one C type every driver converts it to with
        // its fraction of a second; only its time part is kept.
        const auto value = get_fixed<SQL_TIMESTAMP_STRUCT>(statement, number, SQL_C_TYPE_TIMESTAMP, c);
        // Without this return a NULL would be written out as a date and time of zeros.
        if (c.null) return;
        if (fetch == Fetch::timestamp) {
            append_date(c.bytes, value.year, value.month, value.day);
            c.bytes += ' ';
        }
        append_time(c.bytes, value.hour, value.minute, value.second, value.fraction);
        return;
    }
    case Fetch::guid: {
        const auto value = get_fixed<SQLGUID>(statement, number, SQL_C_GUID, c);
        if (c.null) return;
        std::array<char, 40> text{};
        // The first three fields are integers and print as such, the last eight are bytes in their
        // stored order. The result is 36 upper-case characters, which fit the array with their
        // terminator.
        const int size =
            std::snprintf(text.data(), text.size(), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                          static_cast<unsigned long>(value.Data1), static_cast<unsigned>(value.Data2),
                          static_cast<unsigned>(value.Data3), value.Data4[0], value.Data4[1], value.Data4[2],
                          value.Data4[3], value.Data4[4], value.Data4[5], value.Data4[6], value.Data4[7]);
        c.bytes.assign(text.data(), static_cast<std::size_t>(std::max(size, 0)));
        return;
    }
    }
}

// The cell is not const because a number's text is stored in it on first use. The returned view
// points into the cell, so it lasts only until that cell is read again or destroyed.
std::string_view cell_text(Fetch fetch, Cell& c) {
    if (c.null) return {};
    if (is_number(fetch) && c.bytes.empty()) c.bytes = number_text(fetch, c);
    return c.bytes;
}

// Number columns answer from the stored value, so it makes no difference whether cell_text has
// already written their text.
std::int64_t cell_integer(Fetch fetch, const Cell& c, int index) {
    return cell_number<std::int64_t>(fetch, c, index);
}

double cell_real(Fetch fetch, const Cell& c, int index) {
    return cell_number<double>(fetch, c, index);
}

} // namespace db::odbc
