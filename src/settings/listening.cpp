// The listening keys of the settings file; see listening.h.
#include "settings/listening.h"

#include "settings/profile.h"
#include "settings/settings.h"
#include "text/path.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace settings {
namespace {

// A port number: decimal digits only, 0 to 65535; `fallback` when the key is absent or empty.
std::uint16_t port_value(const Profile& profile, std::string_view key, std::uint16_t fallback) {
    const auto value = profile.get(kSectionName, key);
    if (!value || value->empty()) return fallback;
    unsigned number = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || *first == '+' || *first == '-' || number > 65535)
        throw Error(std::string(key) + " must be a port number from 0 to 65535, not \"" + *value + "\"");
    return static_cast<std::uint16_t>(number);
}

std::filesystem::path file_value(const Profile& profile, std::string_view key,
                                 const std::filesystem::path& settings_file) {
    const auto value = profile.get(kSectionName, key);
    if (!value || value->empty()) return {};
    auto file = text::path_from_utf8(*value);
    if (file.is_relative()) file = settings_file.parent_path() / file;
    return file;
}

} // namespace

Listening read_listening(const std::filesystem::path& settings_file) {
    Listening listening;
    std::error_code error;
    if (!std::filesystem::exists(settings_file, error) && !error) return listening;
    // A file that is there but unreadable must not quietly fall back to the defaults: a shop that turned
    // plain HTTP off would find it on again.
    const Profile profile = Profile::load(settings_file);
    listening.http_port = port_value(profile, kHttpPortKey, kDefaultHttpPort);
    listening.https_port = port_value(profile, kHttpsPortKey, 0);
    listening.certificate_file = file_value(profile, kCertificateFileKey, settings_file);
    listening.private_key_file = file_value(profile, kPrivateKeyFileKey, settings_file);
    listening.certificate_password = profile.get(kSectionName, kCertificatePasswordKey).value_or("");
    const std::string http(kHttpPortKey), https(kHttpsPortKey);
    if (listening.https_port != 0 && listening.certificate_file.empty())
        throw Error(https + " is set but " + std::string(kCertificateFileKey) +
                    " is not: HTTPS needs a certificate");
    if (listening.http_port == 0 && listening.https_port == 0)
        throw Error(http + " is 0 and " + https + " is not set: there is nothing to listen on");
    if (listening.http_port == listening.https_port)
        throw Error(http + " and " + https + " are both " + std::to_string(listening.http_port) +
                    ": plain HTTP and HTTPS need ports of their own");
    return listening;
}

} // namespace settings
