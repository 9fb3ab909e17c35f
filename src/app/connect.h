// The connection source the service hands to its resources: the settings file's database keys, read
// afresh for every connection, opened by the data layer.
#pragma once

#include "db/connection.h"
#include "db/open.h"
#include "settings/database.h"

#include <filesystem>
#include <memory>

namespace app {

db::Params database_params(const settings::Database& database);

// Opens a new connection as the settings file describes now. Throws settings::Error when the file is
// missing or unusable, db::Error when the database cannot be opened.
std::unique_ptr<db::Connection> open_database(const std::filesystem::path& settings_file);

} // namespace app
