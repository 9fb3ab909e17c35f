// What OData makes of a result's columns: the name each has as a property of an entity type, and the
// primitive type (Edm) its values have. The row encoder writes rows in OData's forms by these rules
// (row_encoder.h, Format::odata), and the feed's $metadata document declares them, so both say the same.
//
// Property names. A column name that is an OData identifier is its property name unchanged. Otherwise
// every character that cannot stand in one becomes "_", a name that cannot begin as it does is preceded
// by "_", a name is cut at 128 characters, and a name that two columns would share gets "_2", "_3", ...
// in column order. Characters that stand in a name: the ASCII letters, digits and "_", and the letters of
// Latin-1 and Latin Extended-A and -B (U+00C0 to U+024F but the signs U+00D7 and U+00F7), "ª" and "º";
// a digit cannot begin a name.
//
// Types, from the column's database type (db::Column::type) and kind:
//   tinyint, smallint          Edm.Int16        int, integer    Edm.Int32     bigint     Edm.Int64
//   decimal(p,s), numeric      Edm.Decimal p s  money           Edm.Decimal 19 4, smallmoney 10 4
//   float, double precision    Edm.Double       real            Edm.Single
//   char, varchar, nchar, ...  Edm.String, MaxLength n when bounded
//   bit Edm.Boolean, date Edm.Date, time Edm.TimeOfDay, datetime, datetime2, smalldatetime
//   Edm.DateTimeOffset (the stored time taken as UTC), uniqueidentifier Edm.Guid, binary, varbinary, image
//   Edm.Binary (MaxLength n when bounded); anything else, and a computed column, Edm.String.
#pragma once

#include "db/connection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json::odata {

enum class Edm {
    int16,
    int32,
    int64,
    decimal,
    double_,
    single,
    string,
    boolean,
    date,
    time_of_day,
    date_time_offset,
    guid,
    binary
};

struct EdmType {
    Edm edm = Edm::string;
    int precision = 0;           // Edm.Decimal; 0: not stated
    int scale = 0;               // Edm.Decimal
    std::int64_t max_length = 0; // Edm.String, Edm.Binary; 0: unbounded
};

EdmType edm_type(const db::Column& column);

// The qualified name of the type: "Edm.Int32".
std::string_view edm_name(Edm edm);

// Whether `name` is an OData identifier as this service writes them (above).
bool is_identifier(std::string_view name);

// The property names of columns named `names`, in their order (above).
std::vector<std::string> property_names(const std::vector<std::string_view>& names);

} // namespace json::odata
