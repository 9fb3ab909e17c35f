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
#include "db/odbc_cells.h"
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

    bool is_null(int index) override { return cells_[current(index)].null; }

    std::string_view text(int index) override {
        const auto i = current(index);
        return cell_text(columns_[i].fetch, cells_[i]);
    }

    std::int64_t integer(int index) override {
        const auto i = current(index);
        return cell_integer(columns_[i].fetch, cells_[i], index);
    }

    double real(int index) override {
        const auto i = current(index);
        return cell_real(columns_[i].fetch, cells_[i], index);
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
            columns_.push_back(describe_column(handle(), i));
        cells_.assign(columns_.size(), Cell{});
        return true;
    }

    void read_row() {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            read_cell(handle(), static_cast<SQLUSMALLINT>(i + 1), columns_[i].fetch, cells_[i]);
    }

    std::size_t checked(int index) const { return checked_column(index, columns_.size()); }

    // The position of a cell of the current row.
    std::size_t current(int index) const { return checked_cell(index, columns_.size(), state_); }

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
