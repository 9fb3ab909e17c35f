// The executable's path on Linux: the link /proc/self/exe; see executable_path.h.
#include "platform/executable_path.h"

#include <system_error>

namespace platform {

std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::system_error(error, "cannot find the executable's path");
    return path;
}

} // namespace platform
