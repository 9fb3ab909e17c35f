// A connection that records what is asked of it and answers from a script, for tests of the model and
// the controller where the statement text and its parameters show a rule better than rows would.
#pragma once

#include "db/connection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct FakeLog {
    std::vector<std::string> prepared;                  // statement texts, in order
    std::vector<std::map<int, std::string>> parameters; // per statement: parameter number -> value
    int executions = 0;
    int closes = 0;
    std::string fail_with; // when set, every step() and execute() fails with this message
};

class FakeStatement final : public db::Statement {
public:
    FakeStatement(FakeLog& log, std::size_t index) : log_(log), index_(index) {}
    void bind_text(int index, std::string_view utf8) override { log_.parameters[index_][index] = utf8; }
    void bind_int(int index, std::int64_t value) override {
        log_.parameters[index_][index] = std::to_string(value);
    }
    void bind_null(int index) override { log_.parameters[index_][index] = "NULL"; }
    bool step() override {
        if (!log_.fail_with.empty())
            throw db::Error(log_.fail_with, "42S02", 208, db::odbc_error_kind("42S02", 208));
        return false;
    }
    std::int64_t execute() override {
        if (!log_.fail_with.empty())
            throw db::Error(log_.fail_with, "23000", 547, db::odbc_error_kind("23000", 547));
        ++log_.executions;
        return 0;
    }
    void reset() noexcept override {}
    int column_count() override { return 0; }
    const db::Column& column(int) override { throw db::Error("no columns"); }
    bool is_null(int) override { throw db::Error("no current row"); }
    std::string_view text(int) override { throw db::Error("no current row"); }
    std::int64_t integer(int) override { throw db::Error("no current row"); }
    double real(int) override { throw db::Error("no current row"); }
    std::string_view blob(int) override { throw db::Error("no current row"); }

private:
    FakeLog& log_;
    std::size_t index_;
};

class FakeConnection final : public db::Connection {
public:
    FakeConnection(FakeLog& log, db::Dialect dialect) : log_(log), dialect_(dialect) {}
    db::Dialect dialect() const override { return dialect_; }
    std::unique_ptr<db::Statement> prepare(std::string_view sql) override {
        if (sql.empty()) throw db::Error("no SQL statement to prepare");
        log_.prepared.emplace_back(sql);
        log_.parameters.emplace_back();
        return std::make_unique<FakeStatement>(log_, log_.prepared.size() - 1);
    }
    bool is_open() const override { return open_; }
    bool link_lost() const override { return false; }
    void close() override {
        ++log_.closes;
        open_ = false;
    }

private:
    FakeLog& log_;
    db::Dialect dialect_;
    bool open_ = true;
};

} // namespace testing_support
