// The JSON row encoder alone: 500 wide rows of mixed kinds from a SQLite file, encoded again and again.
// Prints bytes of JSON produced per second.
#include "db/sqlite_connection.h"
#include "json/row_encoder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// 500 rows of 40 columns: texts with accents, JSON-holding text, numbers, dates, GUIDs, NULLs.
std::filesystem::path make_wide_table() {
    const auto file = std::filesystem::temp_directory_path() / "zorvel-encoder-bench.db";
    std::filesystem::remove(file);
    std::string columns = "\"Id\" int";
    std::string values = "i";
    const char* kinds[] = {"varchar(60)", "nvarchar(200)", "char(10)", "int",  "money",
                           "float",       "real",          "datetime", "date", "bit"};
    for (int c = 0; c < 39; ++c) {
        const std::string kind = kinds[c % 10];
        columns += ", \"Coluna_" + std::to_string(c) + "\" " + kind;
        if (kind == "varchar(60)")
            values += ", 'Razão Social Ltda ' || i";
        else if (kind == "nvarchar(200)")
            values += c % 20 == 1 ? ", '{\"a\": [1, 2.5], \"b\": \"São\"}'"
                                  : ", 'Rua das Acácias, ' || i || ' - São Paulo/SP'";
        else if (kind == "char(10)")
            values += ", 'AB        '";
        else if (kind == "int")
            values += ", i * 37";
        else if (kind == "money")
            values += ", i * 10.5";
        else if (kind == "float")
            values += ", i / 7.0";
        else if (kind == "real")
            values += ", 0.1";
        else if (kind == "datetime")
            values += ", '2024-03-05 14:07:09.123'";
        else if (kind == "date")
            values += ", CASE WHEN i % 5 = 0 THEN NULL ELSE '2024-03-05' END";
        else
            values += ", i % 2";
    }
    const std::string script =
        "CREATE TABLE t (" + columns +
        ");"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO t SELECT " +
        values + " FROM n;";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot build the benchmark table");
    return file;
}

void EncodeWideRows(benchmark::State& state) {
    const auto file = make_wide_table();
    auto connection = db::open_sqlite(file);
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto statement = connection->prepare("SELECT * FROM t");
        statement->step();
        out.clear();
        json::encode_rows(*statement, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["json_bytes_per_result"] = static_cast<double>(out.size());
    connection.reset();
    std::filesystem::remove(file);
}
BENCHMARK(EncodeWideRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
