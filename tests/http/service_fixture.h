// A running service for the HTTP tests: a temporary folder with a settings file, the service module
// created from it and listening on a free loopback port.
#pragma once

#include "app/service.h"
#include "http/client.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testing_http {

inline constexpr const char* kUser = "zorvel";
// Holds a two-byte UTF-8 character, so logins also exercise text outside ASCII in the settings and
// the header.
inline constexpr const char* kPassword = "p4ss-w\xC3\xB6rd";

// Owns its folder and deletes it at the end; a copy would delete the same folder while the other
// still uses it.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("zorvel-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error code the removal does not throw out of the destructor; what cannot be
        // deleted stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& content) const {
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(path_ / name, std::ios::binary) << content;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// Ends with a line break so that a test can append further keys to the same section.
inline std::string default_settings() {
    return std::string("[DEFAULT]\nApiUser=") + kUser + "\nApiPassword=" + kPassword + "\n";
}

// The service, created from `settings`; `before_start` may add routes (tests only).
class RunningService {
public:
    // The default type is needed because a default argument takes no part in template deduction.
    template <typename F = void (*)(app::ZorvelService&)>
    explicit RunningService(const std::string& settings = default_settings(), F before_start = [](app::ZorvelService&) {},
                            const std::string& address = "127.0.0.1")
        : settings_file_(dir_.write("WinZorvelAPI.ini", settings)), service_(settings_file_) {
        before_start(service_);
        // Port 0 lets the system pick a free port, which `port()` then reports.
        service_.ServiceStart(address, 0);
    }
    unsigned short port() const { return service_.port(); }
    const TempDir& dir() const { return dir_; }
    const std::filesystem::path& settings_file() const { return settings_file_; }
    app::ZorvelService& service() { return service_; }
    Client client() const { return Client(port()); }

private:
    // Declaration order matters: the folder exists before the file and the service, and is removed
    // after the service is destroyed.
    TempDir dir_;
    std::filesystem::path settings_file_;
    app::ZorvelService service_;
};

inline std::string auth_header(std::string_view user = kUser, std::string_view password = kPassword) {
    return "Authorization: " + basic(user, password) + "\r\n";
}

} // namespace testing_http
