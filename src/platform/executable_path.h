// The full path of the running program's own file, as the system knows it: the settings file lies beside
// it, and the hosts register it with the system's service manager.
#pragma once

#include <filesystem>

namespace platform {

// Throws std::system_error when the system cannot tell.
std::filesystem::path executable_path();

} // namespace platform
