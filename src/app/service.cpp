// The service module: creation, start and stop; see service.h.
#include "app/service.h"

#include "app/connect.h"
#include "app/monitoring.h"
#include "app/version.h"
#include "http/compression.h"
#include "http/texts.h"
#include "resources/catalog.h"
#include "resources/controller.h"
#include "resources/openapi.h"
#include "settings/database.h"
#include "settings/listening.h"
#include "settings/settings.h"
#include "text/path.h"

namespace app {
namespace {

// The threshold the LogLevel key names; info when it is absent, warning (and a word) when unknown.
logging::Level log_level(const std::filesystem::path& settings_file, const logging::Logger& log) {
    const std::string name = settings::read_log_level(settings_file);
    if (name.empty()) return logging::Level::info;
    if (const auto level = logging::parse_level(name)) return *level;
    log.warning("unknown LogLevel \"" + name + "\" (expected error, warning, info or debug); using info");
    return logging::Level::info;
}

// Where the settings point now, for the start line: names only, never the login's password.
std::string database_summary(const std::filesystem::path& settings_file) {
    try {
        const auto database = settings::read_database(settings_file);
        if (database.driver == settings::kDriverSqlite) return "SQLite database " + database.database;
        return "SQL Server " + database.server + ", database " + database.database + ", login " +
               database.user;
    } catch (const settings::Error& e) {
        return e.what();
    }
}

// The accepted pair, with a warning for a pair no client can send.
http::Credentials read_credentials(const std::filesystem::path& settings_file, const logging::Logger& log) {
    const auto credentials = settings::read_api_credentials(settings_file);
    for (const auto& problem : credential_problems(credentials, settings_file))
        log.warning(problem);
    return {credentials.user, credentials.password};
}

// The HTTPS certificate, read now; the password is wiped from memory once used.
std::shared_ptr<http::TlsContext> load_certificate(settings::Listening& listening) {
    http::TlsFiles files{listening.certificate_file, listening.private_key_file,
                         std::move(listening.certificate_password)};
    struct Wipe {
        std::string& secret;
        ~Wipe() {
            volatile char* p = secret.data();
            for (std::size_t i = 0; i < secret.size(); ++i)
                p[i] = 0;
        }
    } wipe{files.password};
    return http::TlsContext::load(files);
}

} // namespace

std::vector<std::string> credential_problems(const settings::ApiCredentials& credentials,
                                             const std::filesystem::path& settings_file) {
    std::vector<std::string> problems;
    if (credentials.user.empty() || credentials.password.empty())
        problems.push_back("ApiUser or ApiPassword is empty in " + text::utf8_path(settings_file) +
                           ": every request will be refused");
    // Clients' credentials are cut at every ":", so such a password can never be sent.
    if (credentials.password.find(':') != std::string::npos)
        problems.emplace_back(
            "ApiPassword contains \":\", which Basic authentication cannot carry: no client can log in");
    if (credentials.user.find(':') != std::string::npos)
        problems.emplace_back(
            "ApiUser contains \":\", which Basic authentication cannot carry: no client can log in");
    return problems;
}

Service::Service(std::filesystem::path settings_file, std::shared_ptr<logging::Sink> sink,
                 http::ServerOptions options, db::PoolOptions pool)
    : settings_file_(std::move(settings_file)), log_(std::move(sink)), options_(options),
      pool_(std::make_shared<db::Pool>(std::move(pool))) {
    log_.set_threshold(log_level(settings_file_, log_));
    credentials_ = std::make_shared<http::AcceptedCredentials>(read_credentials(settings_file_, log_));
    front_.use(http::compression_step());
    front_.use(http::json_step());
    front_.use(http::cors_step());
    if (!options_.metrics) options_.metrics = std::make_shared<http::Metrics>();
    front_.use(http::count_failed_logins_step(options_.metrics));
    front_.use(http::basic_auth_step(credentials_));
    auto connect = [file = settings_file_, pool = pool_](db::Reuse reuse) {
        return lease_database(file, *pool, reuse);
    };
    for (const auto* resource : resources::catalog())
        resources::register_routes(front_.router(), *resource, connect, log_);
    front_.router().add("GET", http::texts::kPingPath, [](const http::Request&, http::Response& response) {
        response.send(http::texts::kPong);
    });
    register_monitoring(front_.router(), settings_file_, pool_, options_.metrics);
    // Last: the document describes every route above, and its own.
    resources::register_openapi(front_.router(), kVersion);
}

Service::~Service() {
    stop();
}

void Service::start(const std::string& address, Ports ports) {
    settings::Listening listening;
    try {
        listening = settings::read_listening(settings_file_);
    } catch (const settings::Error& e) {
        throw std::runtime_error(std::string(e.what()) + " (" + text::utf8_path(settings_file_) + ")");
    }
    std::vector<http::Listener> listeners;
    if (listening.http_port != 0)
        listeners.push_back(
            {address, ports == Ports::any_free ? std::uint16_t(0) : listening.http_port, nullptr});
    std::shared_ptr<http::TlsContext> tls;
    if (listening.https_port != 0) {
        tls = load_certificate(listening);
        listeners.push_back(
            {address, ports == Ports::any_free ? std::uint16_t(0) : listening.https_port, tls});
    } else if (!listening.certificate_file.empty()) {
        log_.warning("CertificateFile is set but HttpsPort is not: HTTPS is off");
    }

    auto server = std::make_unique<http::Server>(front_, log_, options_);
    server->start(listeners); // a failure is reported by the host, as the system expects it
    server_ = std::move(server);
    std::size_t index = 0;
    std::string listeners_text;
    http_port_ = https_port_ = 0;
    if (listening.http_port != 0) {
        listeners_text = server_->bound(index);
        http_port_ = server_->port(index++);
    }
    if (listening.https_port != 0) {
        listeners_text += (listeners_text.empty() ? "" : ", and on ") + server_->bound(index) +
                          " (HTTPS, certificate " + tls->summary() + ")";
        https_port_ = server_->port(index++);
    }
    log_.info(std::string("WinZorvelAPI ") + kVersion + " listening on " + listeners_text + "; settings " +
              text::utf8_path(settings_file_) + "; " + database_summary(settings_file_));
    if (tls && tls->expired())
        log_.warning("the HTTPS certificate has expired (" + tls->summary() + "): clients will refuse it");
}

void Service::reload_credentials() {
    credentials_->set(read_credentials(settings_file_, log_));
    log_.info("API credentials reloaded from " + text::utf8_path(settings_file_));
}

void Service::stop() {
    if (!server_) return;
    server_->stop();
    server_.reset();
    pool_->close_all();
    log_.info("stopped");
}

std::uint16_t Service::port() const {
    return server_ ? http_port_ : 0;
}

std::uint16_t Service::https_port() const {
    return server_ ? https_port_ : 0;
}

} // namespace app
