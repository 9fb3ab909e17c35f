// The file stamp: stat on POSIX systems, the file's information by handle on Windows; see file_stamp.h.
#include "settings/file_stamp.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#endif

namespace settings {

#ifdef _WIN32

// Captures a file's volume, file number, size and last write time, so that two readings can show
// whether it was changed or replaced. One of two versions is compiled, by platform; both return
// nullopt when the file cannot be queried. Their modified values differ in unit and compare only
// within one platform.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path) noexcept {
    // Opened for its attributes only, sharing everything: no writer or deleter is ever held up.
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    // Closed before ok is tested, so a failed query does not leak the handle.
    CloseHandle(file);
    if (!ok) return std::nullopt;
    // The high half is widened before the shift, as shifting 32 bits by 32 is undefined. High 1
    // and low 5 give 4294967301.
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    FILETIME now_time{};
    GetSystemTimeAsFileTime(&now_time);
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.file = join(info.nFileIndexHigh, info.nFileIndexLow);
    stamp.size = join(info.nFileSizeHigh, info.nFileSizeLow);
    stamp.modified = static_cast<std::int64_t>(
        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    const auto now = static_cast<std::int64_t>(join(now_time.dwHighDateTime, now_time.dwLowDateTime));
    // FILETIME counts 100-nanosecond ticks, so this is two seconds. A write time in the future
    // gives a negative age and stays unsettled.
    stamp.settled = now - stamp.modified > 2 * 10'000'000LL;
    return stamp;
}

#else

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) noexcept {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
    };
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.file = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = nanoseconds(info.st_mtim);
    // Strictly more than two seconds: a file written at 10.0 s is unsettled at 12.0 s and settled
    // at 12.1 s.
    stamp.settled = nanoseconds(now) - stamp.modified > 2'000'000'000LL;
    return stamp;
}

#endif

} // namespace settings
