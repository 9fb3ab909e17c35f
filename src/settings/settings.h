// Where the settings file lies and the values read from it outside of a database connection.
//
// The service is configured by one INI file beside its executable, section DEFAULT. The file is read
// afresh whenever a value is needed, so an edit takes effect without a restart.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The one section of the settings file that the service reads.
inline constexpr std::string_view kSectionName = "DEFAULT";

// The settings file of an executable (the running one: platform::executable_path()): same folder, file
// name cut before its first "." plus ".ini". A name without any "." is used whole
// ("/opt/zorvel/WinZorvelAPI" -> "/opt/zorvel/WinZorvelAPI.ini"), so "Api.Prod.exe" and "Api.exe" both
// read "Api.ini".
std::filesystem::path settings_path(const std::filesystem::path& executable);

// The prefix of a client's section: "[Client reporting]" describes the client whose user name is
// "reporting" (the prefix in any case, then blanks).
inline constexpr std::string_view kClientSectionPrefix = "Client";

// The credentials' keys, as the settings file spells them: ApiUser's in section DEFAULT, and a client's in
// its own section.
inline constexpr std::string_view kApiUserKey = "ApiUser";
inline constexpr std::string_view kApiPasswordKey = "ApiPassword";
inline constexpr std::string_view kApiPasswordHashKey = "ApiPasswordHash";
inline constexpr std::string_view kClientPasswordKey = "Password";
inline constexpr std::string_view kClientPasswordHashKey = "PasswordHash";
inline constexpr std::string_view kClientAllowKey = "Allow";

// A client of its own: its section's keys Password or PasswordHash, and Allow (its rights, as written).
struct ClientCredentials {
    std::string user;
    std::string password;
    std::string password_hash;
    std::string allow;
};

// The credentials that HTTP Basic authentication accepts: keys ApiUser and ApiPassword, or ApiPasswordHash
// in place of the password, of section DEFAULT, and the clients' sections. All are empty when the file is
// missing or unreadable; empty values accept nobody.
struct ApiCredentials {
    std::string user;
    std::string password;
    std::string password_hash;
    std::vector<ClientCredentials> clients;
};
ApiCredentials read_api_credentials(const std::filesystem::path& settings_file) noexcept;

inline constexpr std::string_view kLogLevelKey = "LogLevel";
// The value of the key LogLevel; empty when it (or the file) is missing or unreadable.
std::string read_log_level(const std::filesystem::path& settings_file) noexcept;

// The key that sets after how many refused logins within a minute an address is slowed.
inline constexpr std::string_view kFailedLoginsPerMinuteKey = "FailedLoginsPerMinute";
// The most rows of a page of the OData feed (1 to 10000; 1000 when missing).
inline constexpr std::string_view kFeedPageSizeKey = "ODataPageSize";
// The value of a key of the [DEFAULT] section; empty when it (or the file) is missing or unreadable.
std::string read_value(const std::filesystem::path& settings_file, std::string_view key) noexcept;

} // namespace settings
