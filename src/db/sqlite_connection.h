// The embedded SQLite backend of the data layer, over SQLite's native API.
//
// The database file's columns are declared with SQL Server type names ("nvarchar(60)", "decimal(12,2)",
// "datetime"), so the row encoder sees the same type kinds as with SQL Server. SQLite accepts only numbers
// between a type's parentheses, so the "(max)" types are declared quoted: [nvarchar(max)], "varbinary(max)".
//
// Every connection carries the program's own upper case (text/upper.h) as the SQL function ZUPPER(text) and
// as the collation ZUPPER (upper case, trailing blanks ignored), through which text columns are compared
// so that both backends find the same rows regardless of case.
#pragma once

#include "db/connection.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace db {

// Opens an existing database file for reading and writing, with foreign keys enforced and a busy
// timeout. Never creates a file: a missing or unreadable file, or one that is not a database, fails with
// db::Error. The connection is for one thread at a time.
std::unique_ptr<Connection> open_sqlite(const std::filesystem::path& file);

// The type kind of a column declared with a SQL Server type name, any case, with or without a length
// ("NVARCHAR(50)", "varbinary(max)", "decimal(10, 2)"); Unknown for a name it does not know.
TypeKind kind_from_declared_type(std::string_view declared);
// A declared type as Column::type holds it: lower case, without quoting brackets or quotes, blanks
// between words as one and none within the parentheses ("NVARCHAR (50)" -> "nvarchar(50)").
std::string normal_declared_type(std::string_view declared);

} // namespace db
