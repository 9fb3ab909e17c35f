// The file stamp on POSIX systems: one stat; see file_stamp.h.
#include "platform/file_stamp.h"

#include <sys/stat.h>
#include <time.h>

namespace platform {

// One stat call, which follows symbolic links, supplies the identity, size and modification time;
// the wall clock, read after it, decides whether the stamp is settled.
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
    // A file modified 1.5 s ago is not settled, nor is one dated in the future, whose difference
    // is negative.
    stamp.settled = nanoseconds(now) - stamp.modified > 2'000'000'000LL;
    return stamp;
}

} // namespace platform
