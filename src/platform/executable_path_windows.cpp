// The executable's path on Windows: the file name of the process's own module; see executable_path.h.
#include "platform/executable_path.h"

#include <windows.h>

#include <system_error>
#include <vector>

namespace platform {

std::filesystem::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
        if (length < buffer.size()) return std::filesystem::path(buffer.data(), buffer.data() + length);
        buffer.resize(buffer.size() * 2); // truncated: the path is longer than the buffer
    }
}

} // namespace platform
