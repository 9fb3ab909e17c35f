// Where the settings file lies and the values read from it outside of a database connection.
//
// The service is configured by one INI file beside its executable, section DEFAULT. The file is read
// afresh whenever a value is needed, so an edit takes effect without a restart.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

// The one section of the settings file that the service reads.
inline constexpr std::string_view kSectionName = "DEFAULT";

// The settings file of an executable (the running one: platform::executable_path()): same folder, file
// name cut before its first "." plus ".ini". A name without any "." is used whole
// ("/opt/zorvel/WinZorvelAPI" -> "/opt/zorvel/WinZorvelAPI.ini"), so "Api.Prod.exe" and "Api.exe" both
// read "Api.ini".
std::filesystem::path settings_path(const std::filesystem::path& executable);

// The credentials that HTTP Basic authentication accepts (keys ApiUser and ApiPassword). Both are empty
// when the file, the section or a key is missing or unreadable; empty values accept nobody.
struct ApiCredentials {
    std::string user;
    std::string password;
};
ApiCredentials read_api_credentials(const std::filesystem::path& settings_file) noexcept;

// The value of the key LogLevel; empty when it (or the file) is missing or unreadable.
std::string read_log_level(const std::filesystem::path& settings_file) noexcept;

} // namespace settings
