// The file stamp on Windows: the file's information by handle; see file_stamp.h.
#include "platform/file_stamp.h"

#include <windows.h>

namespace platform {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) noexcept {
    // Opened for its attributes only, sharing everything: no writer or deleter is ever held up.
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) return std::nullopt;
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
    stamp.settled = now - stamp.modified > 2 * 10'000'000LL;
    return stamp;
}

} // namespace platform
