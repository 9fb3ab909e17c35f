// The log's daily files on Windows; see daily_log_windows.h.
#include "app/daily_log_windows.h"

#include "platform/local_time.h"
#include "text/wide_windows.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <system_error>

namespace app::win {

DailyLogFiles::~DailyLogFiles() {
    // file_ is null before the first write and after a failed open, and fclose must not be given
    // null.
    if (file_) std::fclose(file_);
}

bool DailyLogFiles::write(logging::Level level, std::string_view message) {
    // One clock reading serves both the file's date and the line's stamp, so a line written at
    // midnight cannot land in another day's file.
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::tm local = platform::local_time(now);
    char stamp[32];
    const auto day = std::string(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%d", &local));
    if (day != day_) open(day, now);
    if (!file_) return false;
    std::string line(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local));
    line += logging::level_name(level);
    line += ": ";
    // Line breaks become spaces to keep one entry on one line: "a\r\nb" is written as "a", two
    // spaces, "b".
    for (const char c : message)
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushing each line hands it to the system at once, so it survives if the process dies.
    std::fflush(file_);
    return true;
}

void DailyLogFiles::open(const std::string& day, std::time_t now) {
    if (file_) std::fclose(file_);
    // The day is noted even if opening fails, so the next attempt comes when the date changes;
    // until then write() returns false.
    day_ = day;
    file_ = _wfopen((folder_ / (stem_ + L"-" + text::widen(day) + L".log")).c_str(), L"ab");
    // The oldest day kept; dated names compare as text.
    const std::time_t oldest = now - static_cast<std::time_t>(kDaysKept) * 24 * 60 * 60;
    const std::tm local = platform::local_time(oldest);
    wchar_t first_kept[16];
    const auto length = std::wcsftime(first_kept, 16, L"%Y-%m-%d", &local);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        const std::wstring name = entry.path().filename().wstring();
        const std::wstring prefix = stem_ + L"-";
        // With the stem "app", "app-2024-03-05.log" has 4 + 10 + 4 = 18 characters. Names of
        // another shape are left alone.
        if (name.size() != prefix.size() + 10 + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, L".log") != 0)
            continue;
        const std::wstring date = name.substr(prefix.size(), 10);
        const bool dated = std::all_of(date.begin(), date.end(), [i = 0](wchar_t c) mutable {
            const bool dash = i == 4 || i == 7;
            ++i;
            return dash ? c == L'-' : (c >= L'0' && c <= L'9');
        });
        // The comparison is strict: if the first kept day is 2024-03-05, the file of 2024-03-04
        // goes and that of 2024-03-05 stays.
        if (dated && date < std::wstring(first_kept, length)) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

} // namespace app::win
