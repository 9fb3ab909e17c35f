// What a write of a resource may contain, and the check of a request body against it.
//
// A resource that takes writes publishes the columns its list answers; each is described by the list's
// metadata (its name and type kind) and by the table's catalog (db/table.h: type, size, precision and
// scale, NULL, default, generated). A body's members are matched to those columns without regard to
// case, by the column's name or by the key the list answers for it, and every value is checked against
// its column before any statement runs; the values go to the database as bound parameters only.
#pragma once

#include "db/connection.h"
#include "db/dialect.h"
#include "db/query.h"
#include "db/table.h"

#include <boost/json/object.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace resources {

struct WritableColumn {
    db::Column column;      // as the list's metadata reports it
    db::TableColumn facts;  // as the table's catalog describes it
    std::string member_key; // the key the list answers for it
};

// The columns a write of one resource deals with.
struct WriteShape {
    std::vector<WritableColumn> columns; // the published ones, in the list's order
    std::optional<std::size_t> key;      // the key column among them
    std::optional<std::size_t> rowversion;
};

// POST: a new row; PUT: the row's every writable column replaced (a member not given becomes NULL);
// PATCH: only the members given changed.
enum class WriteKind { insert, replace, patch };

// A body that cannot be written: each problem names its member.
struct BadWrite : std::runtime_error {
    explicit BadWrite(const std::vector<std::string>& problems);
};

// The columns and values of `body` for a write of `kind`, in the columns' order; for replace and patch
// of the row whose key is `key` (a key member must then equal it, and is not written). Throws BadWrite
// naming every member that cannot be written: a member no published column answers to (the withheld
// columns are not published), one the table generates, a value of the wrong type or beyond its column's
// size, precision or scale, NULL for a NOT NULL column, and (insert, replace) a NOT NULL column without
// a default that is not given.
std::vector<std::pair<std::string, db::Binding>> write_values(const WriteShape& shape,
                                                              const boost::json::object& body, WriteKind kind,
                                                              const db::SqlDialect& dialect,
                                                              std::optional<std::int64_t> key = std::nullopt);

} // namespace resources
