// A running service for the HTTP tests: a temporary folder with a settings file, the service module
// created from it and listening on a free loopback port.
#pragma once

#include "app/service.h"
#include "support/captured_log.h"
#include "support/http_client.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testing_http {

inline constexpr const char* kUser = "zorvel";
inline constexpr const char* kPassword = "p4ss-w\xC3\xB6rd";

inline std::string default_settings() {
    return std::string("[DEFAULT]\nApiUser=") + kUser + "\nApiPassword=" + kPassword + "\n";
}

// The service, created from `settings`; `before_start` may add routes (tests only).
class RunningService {
public:
    template <typename F = void (*)(app::Service&)>
    explicit RunningService(
        const std::string& settings = default_settings(), F before_start = [](app::Service&) {},
        const std::string& address = "127.0.0.1", http::ServerOptions options = {})
        : settings_file_(write_settings(dir_, settings)), service_(settings_file_, log_, options) {
        before_start(service_);
        service_.start(address, app::Ports::any_free);
    }
    // The service with its own connection pool settings (short lifetimes, for instance).
    RunningService(const std::string& settings, db::PoolOptions pool)
        : settings_file_(write_settings(dir_, settings)),
          service_(settings_file_, log_, {}, std::move(pool)) {
        service_.start("127.0.0.1", app::Ports::any_free);
    }
    unsigned short port() const { return service_.port(); }
    const testing_files::TempFolder& dir() const { return dir_; }
    const std::filesystem::path& settings_file() const { return settings_file_; }
    app::Service& service() { return service_; }
    // Every line the service logged so far.
    testing_support::CapturedLog& log() { return *log_; }
    Client client() const { return Client(port()); }

private:
    static std::filesystem::path write_settings(const testing_files::TempFolder& dir,
                                                const std::string& text) {
        const auto file = dir / "WinZorvelAPI.ini";
        testing_files::write_file(file, text);
        return file;
    }

    testing_files::TempFolder dir_;
    std::filesystem::path settings_file_;
    std::shared_ptr<testing_support::CapturedLog> log_ = std::make_shared<testing_support::CapturedLog>();
    app::Service service_;
};

inline std::string auth_header(std::string_view user = kUser, std::string_view password = kPassword) {
    return "Authorization: " + basic(user, password) + "\r\n";
}

// A table of cases that share one running service (or database), built once by the suite's own
// SetUpTestSuite into `shared_`.
template <typename Param, typename Shared> class SharedServiceSuite : public testing::TestWithParam<Param> {
protected:
    static void TearDownTestSuite() { shared_.reset(); }
    static inline std::unique_ptr<Shared> shared_;
};

} // namespace testing_http
