// Test helpers for tests that need real files: a temporary folder removed with everything in it when the
// test ends, whole-file writes, and SQLite database files built from a script.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_files {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        for (;;) {
            const auto name = "zorvel-test-" + std::to_string(random()) + std::to_string(random());
            path_ = std::filesystem::temp_directory_path() / name;
            if (std::filesystem::create_directory(path_)) return;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Creates (or extends) a database file by running a script of SQL statements.
inline void make_database(const std::filesystem::path& file, const char* script) {
    std::filesystem::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const bool ok = rc == SQLITE_OK && sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("cannot build " + file.string() + ": " + message);
}

} // namespace testing_files
