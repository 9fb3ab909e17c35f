// SQL Server column types for the scripted TDS server: how a column is described in COLMETADATA, how its
// values travel in ROW and NBCROW tokens, and how the same values are written as T-SQL literals (for the
// tests that build the same table on a real server).
//
// A test writes every cell as text, the way T-SQL would write the value, so that one table of values
// serves both the scripted server and a real one:
//   integers, bit, decimal, money, float, real   "-32768", "1", "12345678901234.5678"
//   char, varchar, text, nchar, ... , xml         the text itself (UTF-8); char(n)/nchar(n) are padded here
//   uniqueidentifier                              "6F9619FF-8B86-D011-B42D-00C04FC964FF"
//   date, time, datetime, datetime2, smalldatetime "2024-03-05", "14:07:09.12", "2024-03-05 14:07:09.123"
//   binary, varbinary, image, rowversion          "0x48656C6C6F"
// and std::nullopt for NULL.
#pragma once

#include "tds/tds_wire.h"

#include <optional>
#include <string>
#include <vector>

namespace tds {

enum class Type {
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Bit,
    Decimal,
    Numeric,
    Money,
    SmallMoney,
    Float,
    Real,
    Char,
    VarChar,
    VarCharMax,
    Text,
    NChar,
    NVarChar,
    NVarCharMax,
    NText,
    UniqueIdentifier,
    Date,
    Time,
    DateTime,
    DateTime2,
    SmallDateTime,
    Binary,
    VarBinary,
    VarBinaryMax,
    Image,
    RowVersion,
    Xml,
};

struct SqlType {
    Type type;
    int size = 0;      // characters of char/varchar/nchar/nvarchar, bytes of binary/varbinary
    int precision = 0; // decimal and numeric
    int scale = 0;     // decimal, numeric, time, datetime2

    // As CREATE TABLE writes it: "decimal(12,6)", "nvarchar(max)", "time(7)".
    std::string declaration() const;
};

// Factories, named as in T-SQL.
inline SqlType tinyint() {
    return {Type::TinyInt};
}
inline SqlType smallint() {
    return {Type::SmallInt};
}
inline SqlType int_() {
    return {Type::Int};
}
inline SqlType bigint() {
    return {Type::BigInt};
}
inline SqlType bit() {
    return {Type::Bit};
}
inline SqlType decimal(int precision, int scale) {
    return {Type::Decimal, 0, precision, scale};
}
inline SqlType numeric(int precision, int scale) {
    return {Type::Numeric, 0, precision, scale};
}
inline SqlType money() {
    return {Type::Money};
}
inline SqlType smallmoney() {
    return {Type::SmallMoney};
}
inline SqlType float_() {
    return {Type::Float};
}
inline SqlType real() {
    return {Type::Real};
}
inline SqlType char_(int size) {
    return {Type::Char, size};
}
inline SqlType varchar(int size) {
    return {Type::VarChar, size};
}
inline SqlType varchar_max() {
    return {Type::VarCharMax};
}
inline SqlType text() {
    return {Type::Text};
}
inline SqlType nchar(int size) {
    return {Type::NChar, size};
}
inline SqlType nvarchar(int size) {
    return {Type::NVarChar, size};
}
inline SqlType nvarchar_max() {
    return {Type::NVarCharMax};
}
inline SqlType ntext() {
    return {Type::NText};
}
inline SqlType uniqueidentifier() {
    return {Type::UniqueIdentifier};
}
inline SqlType date() {
    return {Type::Date};
}
inline SqlType time(int scale = 7) {
    return {Type::Time, 0, 0, scale};
}
inline SqlType datetime() {
    return {Type::DateTime};
}
inline SqlType datetime2(int scale = 7) {
    return {Type::DateTime2, 0, 0, scale};
}
inline SqlType smalldatetime() {
    return {Type::SmallDateTime};
}
inline SqlType binary(int size) {
    return {Type::Binary, size};
}
inline SqlType varbinary(int size) {
    return {Type::VarBinary, size};
}
inline SqlType varbinary_max() {
    return {Type::VarBinaryMax};
}
inline SqlType image() {
    return {Type::Image};
}
inline SqlType rowversion() {
    return {Type::RowVersion};
}
inline SqlType xml() {
    return {Type::Xml};
}

struct Column {
    std::string name;
    SqlType type;
    bool nullable =
        true; // a NOT NULL int or datetime travels in its fixed-length form, as the server sends it
};

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// COLMETADATA token.
void write_colmetadata(Bytes& out, const std::vector<Column>& columns);
// ROW token, or NBCROW (a NULL bitmap, then only the values that are not NULL).
void write_row(Bytes& out, const std::vector<Column>& columns, const Row& row, bool null_bitmap);

// The value as a T-SQL literal: NULL, N'text', 0x..., 12.5, '2024-03-05'.
std::string sql_literal(const SqlType& type, const Cell& cell);

// A parameter of an RPC call, decoded: its TYPE_INFO as a T-SQL type name ("nvarchar(4000)", "int") and
// its value as text (UTF-8 for strings, decimal digits for integers, hex for binary), nullopt for NULL.
struct DecodedValue {
    std::string type;
    Cell value;
};
DecodedValue read_param_value(Reader& in);

} // namespace tds
