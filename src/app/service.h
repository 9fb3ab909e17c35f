// The service module: what the process does whatever host runs it.
//
// Creation reads the accepted credentials, the log level and FailedLoginsPerMinute once, installs the
// pipeline steps (compression, JSON, CORS, authentication, which reports refused logins to the metrics,
// the log and the server's LoginThrottle) and registers every route (the monitoring routes GET /ready
// and GET /metrics among them, monitoring.h), the last being GET /openapi.json, whose document describes
// the routes registered up to then (routes a test adds through front() later are not in it); start reads
// where to listen (plain HTTP on 8082 unless HttpPort says otherwise, HTTPS when HttpsPort is set, with
// its certificate) and opens the listeners on 0.0.0.0; stop closes them.
// The pipeline, the routes and the credentials are complete before the listener opens and only read
// afterwards. The database is described by the settings file, read for every request; its connections
// are kept in a pool of the service's own, which stop closes.
#pragma once

#include "auth/step.h"
#include "db/pool.h"
#include "http/front.h"
#include "http/server.h"
#include "logging/logging.h"
#include "settings/settings.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kAddress = "0.0.0.0";

// Why no client could log in with these API credentials (read from `settings_file`): one sentence per
// problem, none when the pair is usable. The service logs them as warnings at creation and on reload.
std::vector<std::string> credential_problems(const settings::ApiCredentials& credentials,
                                             const std::filesystem::path& settings_file);

// The identities the authentication step accepts, made from the settings, with what is wrong in them.
// `problems` are logged as warnings; `faults` (a password given both clear and hashed, a hash that is
// not one, a hash in a build without OpenSSL, a client named as ApiUser) refuse the start, and the
// identity they concern accepts nobody. A client's rights are checked against `routes`, when given.
struct Identities {
    auth::Credentials credentials;
    std::vector<std::string> problems;
    std::vector<std::string> faults;
};
Identities make_identities(const settings::ApiCredentials& settings_credentials,
                           const std::filesystem::path& settings_file,
                           const std::vector<http::RegisteredRoute>* routes);

// Where start opens the listeners: on the settings file's ports, or (for tests) on free ports the system
// picks, the settings still deciding which listeners there are.
enum class Ports { from_settings, any_free };

class Service {
public:
    // Builds the front from the settings file at `settings_file`; log lines go to `sink`.
    Service(std::filesystem::path settings_file, std::shared_ptr<logging::Sink> sink,
            http::ServerOptions options = {}, db::PoolOptions pool = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Reads the listening keys and the certificate, then opens the listeners. Throws std::runtime_error
    // with a message fit for the log on failure (a bad key, an unusable certificate file, a taken port,
    // a fault in the credentials read at creation); nothing is left listening then.
    void start(const std::string& address = kAddress, Ports ports = Ports::from_settings);
    // Closes the listener and drops the open connections, then closes every pooled database connection
    // (one still leased by a request cut short closes when the request ends).
    void stop();
    // Reads the API credentials from the settings file again; requests from then on are checked against
    // them. Logged; a missing or unreadable file leaves nobody accepted, as at creation.
    void reload_credentials();

    // The ports bound: plain HTTP and HTTPS; 0 for a listener that is off (or before the start).
    std::uint16_t port() const;
    std::uint16_t https_port() const;
    const logging::Logger& log() const { return log_; }
    // For hosts and tests that add routes before the start.
    http::Front& front() { return front_; }

private:
    std::filesystem::path settings_file_;
    logging::Logger log_;
    http::ServerOptions options_;
    std::shared_ptr<db::Pool> pool_;
    std::shared_ptr<auth::AcceptedCredentials> credentials_;
    std::vector<std::string> credential_faults_; // as read at creation
    http::Front front_{log_};
    std::unique_ptr<http::Server> server_;
    std::uint16_t http_port_ = 0;
    std::uint16_t https_port_ = 0;
};

} // namespace app
