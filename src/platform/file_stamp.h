// What tells one state of a file from another without reading it: its identity (device and inode, or
// volume and file index), size and modification time, taken with one system call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's own unit (nanoseconds, or 100 ns on Windows)
    // The modification is old enough (two seconds) that a write in the same clock tick as the stamp's
    // would show in the time: a stamp taken earlier is trustworthy only then.
    bool settled = false;

    // The same file (not a copy, nor a new file put at its path), whatever was written to it since.
    bool same_file(const FileStamp& other) const { return device == other.device && file == other.file; }
    bool same_state(const FileStamp& other) const {
        return device == other.device && file == other.file && size == other.size &&
               modified == other.modified;
    }
};

// The stamp of the file at `path` now; nullopt when it cannot be had (missing, no access).
std::optional<FileStamp> file_stamp(const std::filesystem::path& path) noexcept;

} // namespace platform
