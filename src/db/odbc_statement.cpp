// The ODBC statement: parameters bound by position, a direct run, and its results read row by row; see
// odbc_statement.h.
#include "db/odbc_statement.h"
#include "db/odbc_cells.h"
#include "db/odbc_wide_text.h"
#include "db/statement_state.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace db::odbc {
namespace {

// Runs `work` on the session. A failure on a connection the driver now knows dead (a dropped socket:
// FreeTDS reports it with a general SQLSTATE) is a lost link too; a lost link is remembered on the session,
// for the pool to close the connection.
template <typename Work> std::invoke_result_t<Work&> noting_dead_link(Session& session, Work work) {
    try {
        return work();
    } catch (Error& e) {
        SQLUINTEGER dead = SQL_CD_FALSE;
        if (e.kind != ErrorKind::link_lost &&
            SQL_SUCCEEDED(
                SQLGetConnectAttr(session.dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
            dead == SQL_CD_TRUE)
            e.kind = ErrorKind::link_lost;
        if (e.kind == ErrorKind::link_lost) session.link_lost = true;
        throw;
    }
}

class OdbcStatement final : public Statement {
public:
    OdbcStatement(std::shared_ptr<Session> session, StmtHandle statement, Wide sql)
        : session_(std::move(session)), statement_(std::move(statement)), sql_(std::move(sql)) {}

    void bind_text(int index, std::string_view utf8) override {
        Parameter& p = parameter(index);
        p.is_text = true;
        p.is_null = false;
        p.text = to_wide(utf8);
        p.text.push_back(0); // a valid buffer also for empty text, which must stay '' and not become NULL
    }

    void bind_int(int index, std::int64_t value) override {
        Parameter& p = parameter(index);
        p.is_text = false;
        p.is_null = false;
        p.integer = value;
        p.int32 = static_cast<SQLINTEGER>(value);
    }

    // NULL goes as a text parameter without a value, which SQL Server converts to any column's type.
    void bind_null(int index) override {
        Parameter& p = parameter(index);
        p.is_text = true;
        p.is_null = true;
        p.text.assign(1, 0);
    }

    bool step() override {
        return noting_dead_link(*session_, [this] { return step_once(); });
    }

    std::int64_t execute() override {
        return noting_dead_link(*session_, [this] { return execute_once(); });
    }

    bool step_once() {
        if (state_ == StatementState::done) return false;
        if (state_ == StatementState::ready) {
            state_ = StatementState::done; // a failure below leaves no result to read
            run();
            if (!open_result()) return false;
        }
        state_ = StatementState::done;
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
        state_ = StatementState::row;
        return true;
    }

    std::int64_t execute_once() {
        rewind();
        state_ = StatementState::done;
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

    void reset() noexcept override {
        SQLFreeStmt(handle(), SQL_CLOSE);
        parameters_.clear();
        columns_.clear();
        cells_.clear();
        state_ = StatementState::ready;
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
        bool is_null = false;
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
        if (state_ == StatementState::ready) return;
        SQLFreeStmt(handle(), SQL_CLOSE);
        columns_.clear();
        cells_.clear();
        state_ = StatementState::ready;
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
            const auto bytes = static_cast<SQLLEN>(units * sizeof(SQLWCHAR));
            p.indicator = p.is_null ? SQL_NULL_DATA : bytes;
            // nvarchar(4000) for every short value keeps one plan per statement on the server; longer
            // values go as nvarchar(max).
            const bool is_long = units > 4000;
            rc = SQLBindParameter(handle(), number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                  is_long ? SQL_WLONGVARCHAR : SQL_WVARCHAR, is_long ? units : 4000, 0,
                                  p.text.data(), bytes, &p.indicator);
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
        columns_changed();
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
    StatementState state_ = StatementState::ready;
    std::vector<ColumnInfo> columns_;
    std::vector<Cell> cells_;
};

} // namespace

std::unique_ptr<Statement> new_statement(std::shared_ptr<Session> session, std::string_view sql,
                                         int query_timeout_seconds) {
    auto statement = noting_dead_link(*session, [&] {
        auto allocated = StmtHandle::allocate(session->dbc.get());
        const auto timeout = static_cast<SQLULEN>(query_timeout_seconds);
        check(
            SQLSetStmtAttr(allocated.get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0),
            SQL_HANDLE_STMT, allocated.get());
        return allocated;
    });
    return std::make_unique<OdbcStatement>(std::move(session), std::move(statement), to_wide(sql));
}

} // namespace db::odbc
