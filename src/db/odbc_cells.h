// How the ODBC backend reads a result's columns and cells.
//
// Each column is described once per result: its name, its type kind from the driver's SQL type and type
// name, and the C type its cells are fetched as. Each cell of a row is fetched with SQLGetData and kept in
// the form the statement's accessors hand out: text in UTF-8 (the driver gives UTF-16), dates and times
// in ISO form, numbers as an integer or a double (written out as text only when asked for), bytes as
// they are. Drivers allow SQLGetData only in column order and only once per cell, so the statement reads
// each row whole when it reaches it; long values come in chunks.
#pragma once

#include "db/connection.h"
#include "db/odbc_handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace db::odbc {

// How a column's cells are read, chosen once per result set.
enum class Fetch {
    wide_text,
    binary,
    integer,
    bit,
    exact_number,
    double_, // trailing underscore: the type names are keywords
    float_,
    date,
    time,
    timestamp,
    guid
};

struct ColumnInfo {
    Column column;
    Fetch fetch = Fetch::wide_text;
};

struct Cell {
    bool null = true;
    std::string bytes; // text in UTF-8, or the raw bytes; for numbers, their text once asked for
    std::int64_t integer = 0;
    double real = 0;
};

// The type kind of a column from the driver's SQL type (SQL_VARCHAR, SQL_SS_TIME2, ...), its column size
// and its type name (SQL_DESC_TYPE_NAME).
TypeKind kind_from_sql_type(int sql_type, std::uint64_t column_size, std::string_view type_name);

// Column `number` (from 1) of the statement's current result.
ColumnInfo describe_column(SQLHSTMT statement, SQLUSMALLINT number);

// Reads column `number` (from 1) of the current row into `cell`; each cell once, in column order.
void read_cell(SQLHSTMT statement, SQLUSMALLINT number, Fetch fetch, Cell& cell);

// The value of a cell read by read_cell as text (empty for NULL), as an integer and as a double (0 for
// NULL). Text in a column of numbers is written out on the first call and kept. A text cell that holds no
// number fails with db::Error naming the column's `index` (from 0).
std::string_view cell_text(Fetch fetch, Cell& cell);
std::int64_t cell_integer(Fetch fetch, const Cell& cell, int index);
double cell_real(Fetch fetch, const Cell& cell, int index);

} // namespace db::odbc
