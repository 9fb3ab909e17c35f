// The settings file's place and the API credentials. The only platform-specific code is the lookup of
// the executable's own path, kept in one small function per system.
#include "settings/settings.h"

#include "settings/profile.h"

#include <optional>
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

namespace {

// The file's profile, or nothing when it is missing or cannot be read: the values read this way all
// have a safe default for that case.
std::optional<Profile> load_if_readable(const std::filesystem::path& settings_file) noexcept {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(settings_file, error)) return std::nullopt;
        return Profile::load(settings_file);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

ApiCredentials read_api_credentials(const std::filesystem::path& settings_file) noexcept {
    try {
        // An unreadable file accepts nobody, which is the safe side.
        const auto profile = load_if_readable(settings_file);
        if (!profile) return {};
        return {profile->get(kSectionName, "ApiUser").value_or(""),
                profile->get(kSectionName, "ApiPassword").value_or("")};
    } catch (...) {
        return {};
    }
}

std::string read_log_level(const std::filesystem::path& settings_file) noexcept {
    try {
        const auto profile = load_if_readable(settings_file);
        return profile ? profile->get(kSectionName, "LogLevel").value_or("") : std::string();
    } catch (...) {
        return {};
    }
}

} // namespace settings
