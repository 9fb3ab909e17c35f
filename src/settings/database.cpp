// The database keys with their defaults and the failure texts; see database.h.
#include "settings/database.h"

#include "platform/file_stamp.h"
#include "settings/profile.h"
#include "settings/settings.h"
#include "text/path.h"

#include <boost/beast/core/string.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

namespace settings {
namespace {

constexpr std::string_view kFileMissingText = "Arquivi INI não encontrado: ";
constexpr std::string_view kSetupFailedText = "Erro ao configurar o banco: ";

// Our own key: which database the settings describe. An unknown name is refused rather than guessed.
std::string driver_name(const std::optional<std::string>& driver) {
    if (!driver || boost::beast::iequals(*driver, kDriverSqlServer)) return kDriverSqlServer;
    if (boost::beast::iequals(*driver, kDriverSqlite)) return kDriverSqlite;
    throw Error("unknown Driver \"" + *driver + "\" (expected MSSQL or SQLite)");
}

// A yes-or-no key of our own; absent or empty is no. Anything else is refused rather than guessed.
bool yes_or_no(const Profile& profile, std::string_view key) {
    const auto value = profile.get(kSectionName, key);
    if (!value || value->empty()) return false;
    for (const char* yes : {"Yes", "True", "1"})
        if (boost::beast::iequals(*value, yes)) return true;
    for (const char* no : {"No", "False", "0"})
        if (boost::beast::iequals(*value, no)) return false;
    throw Error(std::string(key) + " must be Yes or No, not \"" + *value + "\"");
}

std::string sqlite_file(const std::string& database, const std::filesystem::path& settings_file) {
    auto file = text::path_from_utf8(database);
    if (file.is_relative()) file = settings_file.parent_path() / file;
    return text::utf8_path(file);
}

Database read_keys(const std::filesystem::path& settings_file) {
    const Profile profile = Profile::load(settings_file);
    const auto value = [&](std::string_view key, std::string_view fallback) {
        return profile.get(kSectionName, key).value_or(std::string(fallback));
    };
    Database db;
    db.driver = driver_name(profile.get(kSectionName, "Driver"));
    db.server = value("Server", "(local)");
    db.port = "1433";
    db.database = value("DataBase", "VALDORIM");
    db.user = value("UserSQL", "sa");
    db.password = value("PasswordSQL", "");
    db.read_only_lists = yes_or_no(profile, "ReadOnlyLists");
    db.multi_subnet_failover = yes_or_no(profile, "MultiSubnetFailover");
    if (db.driver == kDriverSqlite && !db.database.empty())
        db.database = sqlite_file(db.database, settings_file);
    return db;
}

// The last reading of each settings file, reused while the file's stamp is unchanged. Only a reading of
// a settled file is kept, so a file written again within the same tick of its clock is read again.
class ReadingCache {
public:
    std::optional<Database> find(const std::filesystem::path& file, const platform::FileStamp& stamp) {
        const std::lock_guard lock(mutex_);
        const auto found = readings_.find(file);
        if (found == readings_.end() || !found->second.stamp.same_state(stamp)) return std::nullopt;
        return found->second.database;
    }

    void keep(const std::filesystem::path& file, const platform::FileStamp& stamp, const Database& database) {
        const std::lock_guard lock(mutex_);
        if (readings_.size() >= kMaxFiles && !readings_.contains(file)) readings_.clear();
        readings_.insert_or_assign(file, Reading{stamp, database});
    }

private:
    // A service reads one settings file; the bound only keeps a process that reads many from growing.
    static constexpr std::size_t kMaxFiles = 16;
    struct Reading {
        platform::FileStamp stamp;
        Database database;
    };
    std::mutex mutex_;
    std::map<std::filesystem::path, Reading> readings_;
};

ReadingCache& reading_cache() {
    static ReadingCache cache;
    return cache;
}

Database read_afresh(const std::filesystem::path& settings_file) {
    std::error_code error;
    const auto status = std::filesystem::status(settings_file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        std::error_code ignored;
        const auto full = std::filesystem::absolute(settings_file, ignored);
        throw Error(std::string(kFileMissingText) + text::utf8_path(full.empty() ? settings_file : full));
    }
    try {
        if (error) throw Error("cannot read " + text::utf8_path(settings_file) + ": " + error.message());
        return read_keys(settings_file);
    } catch (const std::exception& e) {
        throw Error(std::string(kSetupFailedText) + e.what());
    }
}

} // namespace

Database read_database(const std::filesystem::path& settings_file) {
    const auto before = platform::file_stamp(settings_file);
    if (before && before->settled) {
        if (auto known = reading_cache().find(settings_file, *before)) return std::move(*known);
    }
    Database database = read_afresh(settings_file);
    // Kept only when the file did not change while it was read.
    const auto after = platform::file_stamp(settings_file);
    if (before && after && before->settled && after->same_state(*before))
        reading_cache().keep(settings_file, *before, database);
    return database;
}

} // namespace settings
