// The settings file's place and the API credentials; see settings.h.
#include "settings/settings.h"

#include "settings/profile.h"
#include "text/ascii.h"
#include "text/trim.h"

#include <optional>
#include <system_error>

namespace settings {

// Only the file name is cut, so dots in folder names do not matter: "/opt/v1.2/Api.exe" gives
// "/opt/v1.2/Api.ini".
std::filesystem::path settings_path(const std::filesystem::path& executable) {
    auto name = executable.filename().native();
    if (const auto dot = name.find('.'); dot != name.npos) name.resize(dot);
    // The suffix goes through a path because native strings are wide on Windows and narrow
    // elsewhere, and both operands must match.
    return executable.parent_path() / std::filesystem::path(name + std::filesystem::path(".ini").native());
}

namespace {

// The file's profile, or nothing when it is missing or cannot be read: the values read this way all
// have a safe default for that case.
std::optional<Profile> load_if_readable(const std::filesystem::path& settings_file) noexcept {
    try {
        std::error_code error;
        // With the error code, a failed status check yields false instead of throwing; a folder of
        // that name is refused too.
        if (!std::filesystem::is_regular_file(settings_file, error)) return std::nullopt;
        return Profile::load(settings_file);
    } catch (...) {
        // Also catches a file that vanishes between the check and the load. The reason is dropped
        // here, whereas read_listening lets the Error through.
        return std::nullopt;
    }
}

} // namespace

ApiCredentials read_api_credentials(const std::filesystem::path& settings_file) noexcept {
    // One load serves all the credentials, so they come from the same state of the file. A failure
    // midway returns none rather than a partial list.
    try {
        // An unreadable file accepts nobody, which is the safe side.
        const auto profile = load_if_readable(settings_file);
        if (!profile) return {};
        ApiCredentials credentials{profile->get(kSectionName, kApiUserKey).value_or(""),
                                   profile->get(kSectionName, kApiPasswordKey).value_or(""),
                                   profile->get(kSectionName, kApiPasswordHashKey).value_or(""),
                                   {}};
        for (const auto& section : profile->section_names()) {
            const auto prefix = kClientSectionPrefix.size();
            // The length test comes first because it guards section[prefix]. "Client reporting"
            // passes with a blank at index 6; "Clients" fails there, and a bare "Client" is too
            // short.
            if (section.size() <= prefix || !text::iequals_ascii(std::string_view(section).substr(0, prefix), kClientSectionPrefix) ||
                (section[prefix] != ' ' && section[prefix] != '\t'))
                continue;
            ClientCredentials client;
            // Never empty: the parser has already trimmed the section name, so something other
            // than a blank follows the prefix.
            client.user = std::string(text::trim(std::string_view(section).substr(prefix), text::kIniBlanks));
            client.password = profile->get(section, kClientPasswordKey).value_or("");
            client.password_hash = profile->get(section, kClientPasswordHashKey).value_or("");
            client.allow = profile->get(section, kClientAllowKey).value_or("");
            credentials.clients.push_back(std::move(client));
        }
        return credentials;
    } catch (...) {
        return {};
    }
}

std::string read_value(const std::filesystem::path& settings_file, std::string_view key) noexcept {
    try {
        const auto profile = load_if_readable(settings_file);
        // An absent key and an empty one look the same to the caller.
        return profile ? profile->get(kSectionName, key).value_or("") : std::string();
    } catch (...) {
        return {};
    }
}

std::string read_log_level(const std::filesystem::path& settings_file) noexcept {
    return read_value(settings_file, kLogLevelKey);
}

} // namespace settings
