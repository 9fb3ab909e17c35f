// ODBC connection and statement objects, and open_sqlserver. Handles and failures: odbc_handles.h.
//
// A statement is run with SQLExecDirectW when it is first stepped or executed: each statement of this
// service runs once, and FreeTDS sends a direct execution with parameters as one sp_executesql call (and
// one without as a plain batch), where a prepared one goes as sp_prepexec and leaves a server-side handle
// to be released with sp_unprepare. Text is bound and read as UTF-16, the
// only encoding that means the same under unixODBC and on Windows.
//
// Each row is read whole when step() reaches it, column after column, because drivers allow SQLGetData
// only in column order and only once per cell; long values come in chunks.
#include "db/odbc_connection.h"
#include "db/odbc_handles.h"
#include "db/odbc_wide_text.h"
#include "db/sqlserver.h"
#include "db/statement_state.h"
#include "text/utf16.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace db::odbc {
namespace {

// How a column's cells are read, chosen once per result set.
enum class Fetch { WideText, Binary, Integer, Bit, ExactNumber, Double, Float, Date, Time, Timestamp, Guid };

Fetch fetch_for(TypeKind kind, SQLSMALLINT sql_type) {
    switch (kind) {
    case TypeKind::Char:
    case TypeKind::Text:
    case TypeKind::Unknown:
        return Fetch::WideText;
    case TypeKind::Guid:
        return Fetch::Guid;
    case TypeKind::Bit:
        return Fetch::Bit;
    case TypeKind::Integer:
        return Fetch::Integer;
    case TypeKind::Decimal:
        // decimal, numeric and money come as their exact digits, which parse to the nearest double.
        return sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC ? Fetch::ExactNumber : Fetch::Double;
    case TypeKind::Real:
        return Fetch::Float;
    case TypeKind::Date:
        return Fetch::Date;
    case TypeKind::Time:
        return Fetch::Time;
    case TypeKind::DateTime:
        return Fetch::Timestamp;
    case TypeKind::Image:
    case TypeKind::Binary:
        return Fetch::Binary;
    }
    return Fetch::WideText;
}

bool is_number(Fetch fetch) {
    return fetch == Fetch::Integer || fetch == Fetch::Bit || fetch == Fetch::ExactNumber ||
           fetch == Fetch::Double || fetch == Fetch::Float;
}

struct ColumnInfo {
    Column column;
    Fetch fetch = Fetch::WideText;
};

struct Cell {
    bool null = true;
    std::string bytes; // text in UTF-8, or the raw bytes; for numbers, their text once asked for
    std::int64_t integer = 0;
    double real = 0;
};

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
    if (nanoseconds == 0) return;
    std::string fraction;
    append_digits(fraction, nanoseconds, 9);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += '.';
    out += fraction;
}

class OdbcStatement final : public Statement {
public:
    OdbcStatement(std::shared_ptr<Session> session, StmtHandle statement, Wide sql)
        : session_(std::move(session)), statement_(std::move(statement)), sql_(std::move(sql)) {}

    void bind_text(int index, std::string_view utf8) override {
        Parameter& p = parameter(index);
        p.is_text = true;
        p.text = to_wide(utf8);
        p.text.push_back(0); // a valid buffer also for empty text, which must stay '' and not become NULL
    }

    void bind_int(int index, std::int64_t value) override {
        Parameter& p = parameter(index);
        p.is_text = false;
        p.integer = value;
        p.int32 = static_cast<SQLINTEGER>(value);
    }

    bool step() override {
        if (state_ == StatementState::Done) return false;
        if (state_ == StatementState::Ready) {
            state_ = StatementState::Done; // a failure below leaves no result to read
            run();
            if (!open_result()) return false;
        }
        state_ = StatementState::Done;
        const SQLRETURN rc = SQLFetch(handle());
        if (rc == SQL_NO_DATA) {
            // Done with the result: closing it now leaves the connection free for the next statement even
            // while this object lives on (FreeTDS refuses a statement while another one has results
            // pending). The metadata stays.
            SQLFreeStmt(handle(), SQL_CLOSE);
            return false;
        }
        check(rc, SQL_HANDLE_STMT, handle());
        read_row();
        state_ = StatementState::Row;
        return true;
    }

    std::int64_t execute() override {
        rewind();
        state_ = StatementState::Done;
        const SQLRETURN rc = run();
        SQLLEN rows = 0;
        // A statement that changes nothing answers SQL_NO_DATA, which is success with no count.
        if (rc != SQL_NO_DATA) check(SQLRowCount(handle(), &rows), SQL_HANDLE_STMT, handle());
        // Later results (a trigger's counts, an error raised after the first count) still belong to it.
        for (int result = 0; result < 1000; ++result) {
            const SQLRETURN more = SQLMoreResults(handle());
            if (more == SQL_NO_DATA) break;
            check(more, SQL_HANDLE_STMT, handle());
        }
        return std::max<SQLLEN>(rows, 0);
    }

    int column_count() override { return static_cast<int>(columns_.size()); }

    const Column& column(int index) override { return columns_[checked(index)].column; }

    bool is_null(int index) override { return cell(index).null; }

    std::string_view text(int index) override {
        const auto i = checked(index);
        Cell& c = cell(index);
        if (c.null) return {};
        if (is_number(columns_[i].fetch) && c.bytes.empty()) c.bytes = number_text(columns_[i].fetch, c);
        return c.bytes;
    }

    std::int64_t integer(int index) override {
        const auto i = checked(index);
        const Cell& c = cell(index);
        if (c.null) return 0;
        switch (columns_[i].fetch) {
        case Fetch::Integer:
        case Fetch::Bit:
            return c.integer;
        case Fetch::ExactNumber:
        case Fetch::Double:
        case Fetch::Float:
            return static_cast<std::int64_t>(c.real);
        default:
            return parse<std::int64_t>(c.bytes, index);
        }
    }

    double real(int index) override {
        const auto i = checked(index);
        const Cell& c = cell(index);
        if (c.null) return 0;
        switch (columns_[i].fetch) {
        case Fetch::Integer:
        case Fetch::Bit:
            return static_cast<double>(c.integer);
        case Fetch::ExactNumber:
        case Fetch::Double:
        case Fetch::Float:
            return c.real;
        default:
            return parse<double>(c.bytes, index);
        }
    }

    std::string_view blob(int index) override { return text(index); }

private:
    struct Parameter {
        bool bound = false;
        bool is_text = false;
        Wide text;
        std::int64_t integer = 0;
        SQLINTEGER int32 = 0;
        SQLLEN indicator = 0;
    };

    SQLHSTMT handle() const { return statement_.get(); }

    Parameter& parameter(int index) {
        if (index < 1 || index > 2100)
            throw Error("parameter index " + std::to_string(index) + " out of range");
        rewind();
        if (static_cast<std::size_t>(index) > parameters_.size())
            parameters_.resize(static_cast<std::size_t>(index));
        Parameter& p = parameters_[static_cast<std::size_t>(index) - 1];
        p.bound = true;
        return p;
    }

    // Binding after a run starts the statement over with the new values (the other bindings stay).
    void rewind() {
        if (state_ == StatementState::Ready) return;
        SQLFreeStmt(handle(), SQL_CLOSE);
        columns_.clear();
        cells_.clear();
        state_ = StatementState::Ready;
    }

    SQLRETURN run() {
        check(SQLFreeStmt(handle(), SQL_RESET_PARAMS), SQL_HANDLE_STMT, handle());
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            bind(static_cast<SQLUSMALLINT>(i + 1), parameters_[i]);
        const SQLRETURN rc = SQLExecDirectW(handle(), sql_.data(), static_cast<SQLINTEGER>(sql_.size()));
        if (rc != SQL_NO_DATA) check(rc, SQL_HANDLE_STMT, handle());
        return rc;
    }

    void bind(SQLUSMALLINT number, Parameter& p) {
        if (!p.bound) throw Error("parameter " + std::to_string(number) + " has no value");
        SQLRETURN rc;
        if (p.is_text) {
            const auto units = p.text.size() - 1;
            p.indicator = static_cast<SQLLEN>(units * sizeof(SQLWCHAR));
            // nvarchar(4000) for every short value keeps one plan per statement on the server; longer
            // values go as nvarchar(max).
            const bool is_long = units > 4000;
            rc = SQLBindParameter(handle(), number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                  is_long ? SQL_WLONGVARCHAR : SQL_WVARCHAR, is_long ? units : 4000, 0,
                                  p.text.data(), p.indicator, &p.indicator);
        } else if (p.integer >= INT32_MIN && p.integer <= INT32_MAX) {
            p.indicator = 0;
            rc = SQLBindParameter(handle(), number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &p.int32,
                                  0, &p.indicator);
        } else {
            p.indicator = 0;
            rc = SQLBindParameter(handle(), number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &p.integer, 0, &p.indicator);
        }
        check(rc, SQL_HANDLE_STMT, handle());
    }

    // Moves to the first result that has columns and describes them; false when there is none.
    bool open_result() {
        SQLSMALLINT count = 0;
        for (int result = 0;; ++result) {
            check(SQLNumResultCols(handle(), &count), SQL_HANDLE_STMT, handle());
            if (count > 0) break;
            const SQLRETURN more = SQLMoreResults(handle());
            if (more == SQL_NO_DATA || result >= 1000) return false;
            check(more, SQL_HANDLE_STMT, handle());
        }
        columns_.clear();
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i)
            columns_.push_back(describe(i));
        cells_.assign(columns_.size(), Cell{});
        return true;
    }

    ColumnInfo describe(SQLUSMALLINT number) {
        Wide name(256);
        SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const auto call = [&] {
            check(SQLDescribeColW(handle(), number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                  &name_length, &sql_type, &size, &digits, &nullable),
                  SQL_HANDLE_STMT, handle());
        };
        call();
        if (name_length >= static_cast<SQLSMALLINT>(name.size())) {
            name.resize(static_cast<std::size_t>(name_length) + 1);
            call();
        }
        std::array<SQLWCHAR, 64> type_name{};
        SQLSMALLINT type_name_bytes = 0;
        check(SQLColAttributeW(handle(), number, SQL_DESC_TYPE_NAME, type_name.data(),
                               static_cast<SQLSMALLINT>(sizeof(type_name) - sizeof(SQLWCHAR)),
                               &type_name_bytes, nullptr),
              SQL_HANDLE_STMT, handle());
        const auto type_name_units = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(type_name_bytes, 0)) / sizeof(SQLWCHAR),
            type_name.size() - 1);

        ColumnInfo info;
        info.column.name = from_wide(
            name.data(), std::min<std::size_t>(static_cast<std::size_t>(name_length), name.size() - 1));
        info.column.kind = kind_from_sql_type(sql_type, size, from_wide(type_name.data(), type_name_units));
        info.fetch = fetch_for(info.column.kind, sql_type);
        return info;
    }

    void read_row() {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            Cell& c = cells_[i];
            c.bytes.clear();
            c.null = false;
            read_cell(static_cast<SQLUSMALLINT>(i + 1), columns_[i].fetch, c);
        }
    }

    // Reads a fixed-size value; returns false for NULL.
    template <typename T> bool get_fixed(SQLUSMALLINT number, SQLSMALLINT c_type, T& value) {
        SQLLEN indicator = 0;
        check(SQLGetData(handle(), number, c_type, &value, sizeof(T), &indicator), SQL_HANDLE_STMT, handle());
        return indicator != SQL_NULL_DATA;
    }

    // Reads a value of any length in chunks, appending its bytes to `out`; returns false for NULL.
    bool get_chunks(SQLUSMALLINT number, SQLSMALLINT c_type, std::string& out) {
        const std::size_t terminator = c_type == SQL_C_WCHAR  ? sizeof(SQLWCHAR)
                                       : c_type == SQL_C_CHAR ? 1
                                                              : 0;
        std::array<char, 64 * 1024 + sizeof(SQLWCHAR)> buffer;
        const std::size_t room =
            buffer.size() - sizeof(SQLWCHAR); // even, so a chunk holds whole UTF-16 units
        const auto size = static_cast<SQLLEN>(room + terminator);
        // Every round but the last fills the buffer, so the rounds are bounded by the value's length.
        for (bool first = true;; first = false) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(handle(), number, c_type, buffer.data(), size, &indicator);
            if (rc == SQL_NO_DATA) return !first;
            check(rc, SQL_HANDLE_STMT, handle());
            if (indicator == SQL_NULL_DATA) return false;
            const bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                                   (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room);
            const std::size_t got = truncated ? room : std::min(static_cast<std::size_t>(indicator), room);
            out.append(buffer.data(), got);
            if (!truncated) return true;
        }
    }

    void read_cell(SQLUSMALLINT number, Fetch fetch, Cell& c) {
        switch (fetch) {
        case Fetch::WideText: {
            std::string units;
            c.null = !get_chunks(number, SQL_C_WCHAR, units);
            std::u16string wide(units.size() / 2, u'\0');
            std::copy_n(units.data(), wide.size() * 2, reinterpret_cast<char*>(wide.data()));
            c.bytes = text::to_utf8(wide);
            return;
        }
        case Fetch::Binary:
            c.null = !get_chunks(number, SQL_C_BINARY, c.bytes);
            return;
        case Fetch::ExactNumber: {
            std::string digits;
            c.null = !get_chunks(number, SQL_C_CHAR, digits);
            if (!c.null) c.real = parse<double>(digits, number - 1);
            return;
        }
        case Fetch::Integer: {
            SQLBIGINT value = 0;
            c.null = !get_fixed(number, SQL_C_SBIGINT, value);
            c.integer = value;
            return;
        }
        case Fetch::Bit: {
            SQLCHAR value = 0;
            c.null = !get_fixed(number, SQL_C_BIT, value);
            c.integer = value != 0;
            return;
        }
        case Fetch::Double: {
            SQLDOUBLE value = 0;
            c.null = !get_fixed(number, SQL_C_DOUBLE, value);
            c.real = value;
            return;
        }
        case Fetch::Float: {
            SQLREAL value = 0; // single precision as stored; widening to double is exact
            c.null = !get_fixed(number, SQL_C_FLOAT, value);
            c.real = value;
            return;
        }
        case Fetch::Date: {
            SQL_DATE_STRUCT value{};
            c.null = !get_fixed(number, SQL_C_TYPE_DATE, value);
            if (!c.null) append_date(c.bytes, value.year, value.month, value.day);
            return;
        }
        case Fetch::Time:
        case Fetch::Timestamp: {
            // A time of day also comes as a timestamp, the one C type every driver converts it to with
            // its fraction of a second; only its time part is kept.
            SQL_TIMESTAMP_STRUCT value{};
            c.null = !get_fixed(number, SQL_C_TYPE_TIMESTAMP, value);
            if (c.null) return;
            if (fetch == Fetch::Timestamp) {
                append_date(c.bytes, value.year, value.month, value.day);
                c.bytes += ' ';
            }
            append_time(c.bytes, value.hour, value.minute, value.second, value.fraction);
            return;
        }
        case Fetch::Guid: {
            SQLGUID value{};
            c.null = !get_fixed(number, SQL_C_GUID, value);
            if (c.null) return;
            std::array<char, 40> text{};
            const int size = std::snprintf(
                text.data(), text.size(), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned long>(value.Data1), static_cast<unsigned>(value.Data2),
                static_cast<unsigned>(value.Data3), value.Data4[0], value.Data4[1], value.Data4[2],
                value.Data4[3], value.Data4[4], value.Data4[5], value.Data4[6], value.Data4[7]);
            c.bytes.assign(text.data(), static_cast<std::size_t>(std::max(size, 0)));
            return;
        }
        }
    }

    static std::string number_text(Fetch fetch, const Cell& c) {
        std::array<char, 32> text{};
        const auto [end, error] = fetch == Fetch::Integer || fetch == Fetch::Bit
                                      ? std::to_chars(text.data(), text.data() + text.size(), c.integer)
                                      : std::to_chars(text.data(), text.data() + text.size(), c.real);
        return error == std::errc{} ? std::string(text.data(), end) : std::string();
    }

    template <typename T> static T parse(std::string_view text, int index) {
        T value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size())
            throw Error("column " + std::to_string(index) + " holds no number: \"" + std::string(text) + '"');
        return value;
    }

    std::size_t checked(int index) const { return checked_column(index, columns_.size()); }

    Cell& cell(int index) { return cells_[checked_cell(index, columns_.size(), state_)]; }

    std::shared_ptr<Session> session_; // declared first: outlives the statement handle
    StmtHandle statement_;
    Wide sql_;
    std::vector<Parameter> parameters_;
    StatementState state_ = StatementState::Ready;
    std::vector<ColumnInfo> columns_;
    std::vector<Cell> cells_;
};

class OdbcConnection final : public Connection {
public:
    OdbcConnection(std::shared_ptr<Session> session, int query_timeout_seconds)
        : session_(std::move(session)), query_timeout_seconds_(query_timeout_seconds) {}

    Dialect dialect() const override { return Dialect::SqlServer; }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        check_preparable(session_ != nullptr, sql);
        auto statement = StmtHandle::allocate(session_->dbc.get());
        const auto timeout = static_cast<SQLULEN>(query_timeout_seconds_);
        check(
            SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0),
            SQL_HANDLE_STMT, statement.get());
        return std::make_unique<OdbcStatement>(session_, std::move(statement), to_wide(sql));
    }

    bool is_open() const override { return session_ != nullptr; }
    void close() override { session_.reset(); }

private:
    std::shared_ptr<Session> session_;
    int query_timeout_seconds_;
};

// Where the failure happened, for the message: server and login, never the password.
std::string describe(const Target& target) {
    return "cannot connect to SQL Server \"" + target.server + "\" (database \"" + target.database +
           "\", login \"" + target.user + "\"): ";
}

} // namespace

namespace {

// The names of the drivers the driver manager knows.
std::vector<std::string> installed_drivers(SQLHENV env) {
    std::vector<std::string> names;
    Wide name(256);
    SQLWCHAR attributes[2];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT attributes_length = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc = SQLDriversW(env, direction, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                         &name_length, attributes, 2, &attributes_length);
        if (!SQL_SUCCEEDED(rc)) break;
        names.push_back(from_wide(
            name.data(), std::min<std::size_t>(static_cast<std::size_t>(name_length), name.size() - 1)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

} // namespace

std::unique_ptr<Connection> open(const Target& requested) {
    auto session = std::make_shared<Session>();
    session->env = EnvHandle::allocate(nullptr);
    check(SQLSetEnvAttr(session->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                        0),
          SQL_HANDLE_ENV, session->env.get());

    Target target = requested;
    if (target.driver.empty()) {
        target.driver = choose_driver(installed_drivers(session->env.get()));
        if (target.driver.empty())
            throw Error("no SQL Server ODBC driver is installed (install Microsoft's \"" +
                        std::string(kWindowsDrivers[0]) + "\")");
    }
    const std::filesystem::path driver(std::u8string(target.driver.begin(), target.driver.end()));
    std::error_code ignored;
    if (driver.is_absolute() && !std::filesystem::exists(driver, ignored))
        throw Error("the SQL Server ODBC driver is not installed: " + target.driver +
                    " is missing (Debian package tdsodbc)");
    const Wide connection = to_wide(connection_string(target));
    session->dbc = DbcHandle::allocate(session->env.get());
    const auto timeout = static_cast<SQLULEN>(target.login_timeout_seconds);
    check(SQLSetConnectAttr(session->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout),
                            0),
          SQL_HANDLE_DBC, session->dbc.get());

    const SQLRETURN rc = SQLDriverConnectW(
        session->dbc.get(), nullptr, const_cast<SQLWCHAR*>(connection.data()),
        static_cast<SQLSMALLINT>(connection.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    check(rc, SQL_HANDLE_DBC, session->dbc.get(), describe(target));
    session->connected = true;
    return std::make_unique<OdbcConnection>(std::move(session), target.query_timeout_seconds);
}

} // namespace db::odbc

namespace db {

std::unique_ptr<Connection> open_sqlserver(const Params& params) {
    return odbc::open(odbc::target_from(params));
}

} // namespace db
