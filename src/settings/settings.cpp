// The settings file's place and the API credentials. The only platform-specific code is the lookup of
// the executable's own path, kept in one small function per system.
#include "settings/settings.h"

#include "settings/profile.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace settings {

#ifdef _WIN32
std::filesystem::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
        if (length < buffer.size()) return std::filesystem::path(buffer.data(), buffer.data() + length);
        buffer.resize(buffer.size() * 2); // truncated: the path is longer than the buffer
    }
}
#else
std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::system_error(error, "cannot find the executable's path");
    return path;
}
#endif

std::filesystem::path settings_path(const std::filesystem::path& executable) {
    auto name = executable.filename().native();
    if (const auto dot = name.find('.'); dot != name.npos) name.resize(dot);
    return executable.parent_path() / std::filesystem::path(name + std::filesystem::path(".ini").native());
}

ApiCredentials read_api_credentials(const std::filesystem::path& settings_file) noexcept {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(settings_file, error)) return {};
        const Profile profile = Profile::load(settings_file);
        return {profile.get(section_name, "ApiUser").value_or(""),
                profile.get(section_name, "ApiPassword").value_or("")};
    } catch (...) {
        return {}; // an unreadable file accepts nobody, which is the safe side
    }
}

std::string read_log_level(const std::filesystem::path& settings_file) noexcept {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(settings_file, error)) return {};
        return Profile::load(settings_file).get(section_name, "LogLevel").value_or("");
    } catch (...) {
        return {};
    }
}

} // namespace settings
