// What a table says about its columns, as its database's catalog describes them: what a write checks a
// value against before it sends it (type, size, precision and scale, whether NULL is taken, whether the
// column has a default, whether the table generates its values).
//
// SQL Server answers from sys.columns; SQLite from its table_xinfo pragma, whose declared types carry the
// SQL Server type names ("varchar(40)", "decimal(12,2)"), read here into the same form.
#pragma once

#include "db/connection.h"

#include <string>
#include <string_view>
#include <vector>

namespace db {

struct TableColumn {
    std::string name;
    std::string type; // the type's name in lower case: "varchar", "decimal", "datetime2"
    int size = 0;     // characters of a text type (bytes of a binary one); 0 when unbounded (max)
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool has_default = false;
    bool generated = false;  // identity, computed, rowversion: never written by a client
    bool rowversion = false; // SQL Server's rowversion, which changes with every write of the row
};

// The columns of `table` in their order; empty when the table has none (or is not there).
std::vector<TableColumn> describe_table(Connection& connection, std::string_view table);

// A declared type read as SQL Server writes it: "nvarchar(max)" -> nvarchar, unbounded; "decimal(9,2)";
// "money" (19,4); "decimal" (18,0).
void read_declared_type(std::string_view declared, TableColumn& column);

} // namespace db
