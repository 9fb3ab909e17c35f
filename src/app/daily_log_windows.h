// The Windows service log's own files: every line, each local day in a file of its own beside the program
// (WinZorvelAPI-YYYY-MM-DD.log, UTF-8), since the event log is no place for a line per request. When a
// day's file is opened, the files of days more than 14 days back are removed.
#pragma once

#include "logging/logging.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace app::win {

class DailyLogFiles {
public:
    // The files are <folder>/<stem>-YYYY-MM-DD.log.
    DailyLogFiles(std::filesystem::path folder, std::wstring stem)
        : folder_(std::move(folder)), stem_(std::move(stem)) {}
    DailyLogFiles(const DailyLogFiles&) = delete;
    DailyLogFiles& operator=(const DailyLogFiles&) = delete;
    ~DailyLogFiles();

    // Whether the day's file could be opened; the caller holds the sink's lock.
    bool write(logging::Level level, std::string_view message);

private:
    static constexpr int kDaysKept = 14;

    void open(const std::string& day, std::time_t now);

    std::filesystem::path folder_;
    std::wstring stem_;
    std::string day_;
    std::FILE* file_ = nullptr;
};

} // namespace app::win
