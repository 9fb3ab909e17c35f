// The JSON row encoder: 500 wide rows of mixed kinds, encoded again and again. Prints bytes of JSON
// produced per second, twice: read from a SQLite file as a list request reads them (stepping the
// statement and fetching its cells is part of the figure), and replayed from memory, which leaves the
// encoder's own cost. A third figure reads the SQLite rows cell by cell as the encoder does but writes
// nothing: the same JSON bytes per second is the most the first figure can reach with this backend. The
// rows replayed are also written as CSV, for its cost beside the JSON's.
#include "db/sqlite_connection.h"
#include "json/row_encoder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// 500 rows of 40 columns: texts with accents, JSON-holding text, numbers, dates, GUIDs, NULLs.
std::filesystem::path make_wide_table() {
    const auto file = std::filesystem::temp_directory_path() / "zorvel-encoder-bench.db";
    // A file left by an interrupted run would make CREATE TABLE t fail, so it goes first. A
    // missing file is no error here.
    std::filesystem::remove(file);
    std::string columns = "\"Id\" int";
    std::string values = "i";
    const char* kinds[] = {"varchar(60)", "nvarchar(200)", "char(10)", "int",  "money",
                           "float",       "real",          "datetime", "date", "bit"};
    // c % 10 picks the kind, so the ten kinds repeat down the table: column 0 is varchar(60),
    // column 10 is varchar(60) again, and column 38 is a date. With Id this makes 40 columns.
    for (int c = 0; c < 39; ++c) {
        const std::string kind = kinds[c % 10];
        columns += ", \"Coluna_" + std::to_string(c) + "\" " + kind;
        // Each branch adds one SQL expression over the row number i, which keeps values in step
        // with columns. Of the nvarchar columns, 1 and 21 hold the JSON text, 11 and 31 the
        // address. Dates are NULL in every fifth row, so 100 of the 500.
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
    // The recursive query n counts i from 1 and stops once i < 500 fails, so 500 is the last row.
    // One script creates and fills the table.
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
    // The result is checked after the close, so the handle is released before the throw.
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
        // encode_rows is handed a statement already standing on its first row; the other
        // benchmarks that call it step once beforehand too.
        statement->step();
        // Clearing normally keeps the string's buffer, so later iterations do not pay again for
        // growing it.
        out.clear();
        json::encode_rows(*statement, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // out still holds the last iteration's JSON. The table does not change between iterations, so
    // this is the size of one result.
    state.counters["json_bytes_per_result"] = static_cast<double>(out.size());
    // The connection goes before the file, because Windows refuses to delete a file that is open.
    connection.reset();
    std::filesystem::remove(file);
}
BENCHMARK(EncodeWideRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void ReadWideRowsOnly(benchmark::State& state) {
    const auto file = make_wide_table();
    auto connection = db::open_sqlite(file);
    std::string out;
    {
        // One encoding outside the timed loop gives the JSON size that the loop credits to each
        // pass. The braces end this statement before the timing starts.
        auto statement = connection->prepare("SELECT * FROM t");
        statement->step();
        json::encode_rows(*statement, out);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Preparing inside the loop matches EncodeWideRows, so both figures carry that cost.
        auto statement = connection->prepare("SELECT * FROM t");
        // The sum uses every value read, so the compiler cannot drop the reads as unused.
        std::size_t sink = 0;
        while (statement->step()) {
            for (int i = 0; i < statement->column_count(); ++i) {
                if (statement->is_null(i)) continue;
                switch (statement->column(i).kind) {
                case db::TypeKind::bit:
                case db::TypeKind::integer:
                    sink += static_cast<std::size_t>(statement->integer(i));
                    break;
                case db::TypeKind::decimal:
                case db::TypeKind::real:
                    sink += static_cast<std::size_t>(statement->real(i));
                    break;
                default:
                    sink += statement->text(i).size();
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sink);
        // No JSON is written here; the bytes it would have taken are counted to make the two rates
        // comparable.
        bytes += out.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    connection.reset();
    std::filesystem::remove(file);
}
BENCHMARK(ReadWideRowsOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The cells of a result, read once from a statement and then served again from memory as often as asked:
// one flat array of cells, their texts in one block, so that serving them costs little beside the encoder.
class ReplayedRows final : public db::Statement {
public:
    // The source must not have been stepped yet: the loop takes the first step itself, and a row
    // stepped to earlier would be lost.
    explicit ReplayedRows(db::Statement& source) {
        for (bool more = source.step(); more; more = source.step()) {
            // Columns are described once, on the first row. A result without rows therefore leaves
            // column_count() at 0.
            if (columns_.empty())
                for (int i = 0; i < source.column_count(); ++i)
                    columns_.push_back(source.column(i));
            // Cells lie row after row: with 40 columns, column 3 of row 2 is cell 2 * 40 + 3 = 83.
            for (int i = 0; i < source.column_count(); ++i)
                cells_.push_back(read(source, i));
            ++rows_;
        }
    }
    // Goes back before the first row. A step() must follow before a cell is read, since current_
    // is null until then.
    void rewind() {
        row_ = -1;
        current_ = nullptr;
    }

    void bind_text(int, std::string_view) override {}
    void bind_int(int, std::int64_t) override {}
    void bind_null(int) override {}
    bool step() override {
        if (++row_ >= rows_) return false;
        current_ = cells_.data() + static_cast<std::size_t>(row_) * columns_.size();
        return true;
    }
    std::int64_t execute() override { return 0; }
    void reset() noexcept override { row_ = -1; }
    int column_count() override { return static_cast<int>(columns_.size()); }
    const db::Column& column(int index) override { return columns_[static_cast<std::size_t>(index)]; }
    bool is_null(int index) override { return cell(index).size == kNull; }
    std::string_view text(int index) override {
        const Cell& c = cell(index);
        return std::string_view(texts_).substr(c.offset, c.size);
    }
    std::int64_t integer(int index) override { return cell(index).integer; }
    double real(int index) override { return cell(index).real; }
    std::string_view blob(int index) override { return text(index); }

private:
    // Sixteen bytes a cell: the text's place in texts_, or the number.
    static constexpr std::uint32_t kNull = 0xFFFFFFFF;
    struct Cell {
        std::uint32_t size = kNull;
        std::uint32_t offset = 0;
        // Nothing records which member is set; the column's kind decides, so readers must choose
        // as read() does.
        union {
            std::int64_t integer = 0;
            double real;
        };
    };
    Cell read(db::Statement& source, int i) {
        Cell c;
        if (source.is_null(i)) return c;
        // Zero marks the cell as not NULL before the numeric cases return. Numbers keep no text,
        // so text() on one gives an empty view.
        c.size = 0;
        std::string_view bytes;
        switch (source.column(i).kind) {
        case db::TypeKind::bit:
        case db::TypeKind::integer:
            c.integer = source.integer(i);
            return c;
        case db::TypeKind::decimal:
        case db::TypeKind::real:
            c.real = source.real(i);
            return c;
        case db::TypeKind::image:
        case db::TypeKind::binary:
            bytes = source.blob(i);
            break;
        default:
            bytes = source.text(i);
            break;
        }
        // The offset is taken before the append: after "ab", the text "cde" gets offset 2 and size
        // 3.
        c.offset = static_cast<std::uint32_t>(texts_.size());
        c.size = static_cast<std::uint32_t>(bytes.size());
        texts_.append(bytes);
        return c;
    }
    const Cell& cell(int index) const { return current_[index]; }

    std::vector<db::Column> columns_;
    std::vector<Cell> cells_;
    std::string texts_;
    int rows_ = 0;
    int row_ = -1;
    const Cell* current_ = nullptr;
};

void encode_replayed(benchmark::State& state, json::Format format) {
    const auto file = make_wide_table();
    std::optional<ReplayedRows> rows;
    {
        auto connection = db::open_sqlite(file);
        auto statement = connection->prepare("SELECT * FROM t");
        rows.emplace(*statement);
    }
    std::filesystem::remove(file);
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        rows->rewind();
        rows->step();
        out.clear();
        json::encode_rows(*rows, out, format);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters[format == json::Format::csv ? "csv_bytes_per_result" : "json_bytes_per_result"] =
        static_cast<double>(out.size());
}

void EncodeWideRowsReplayed(benchmark::State& state) {
    encode_replayed(state, json::Format::json);
}
BENCHMARK(EncodeWideRowsReplayed)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same rows as CSV: its time beside the JSON figure's is what CSV costs over JSON.
void EncodeWideRowsReplayedAsCsv(benchmark::State& state) {
    encode_replayed(state, json::Format::csv);
}
BENCHMARK(EncodeWideRowsReplayedAsCsv)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
