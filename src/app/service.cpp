// The service module: creation, start and stop; see service.h.
#include "app/service.h"

#include "app/connect.h"
#include "app/docs_page.h"
#include "app/monitoring.h"
#include "app/version.h"
#include "http/compression.h"
#include "http/texts.h"
#include "resources/catalog.h"
#include "resources/controller.h"
#include "resources/feed.h"
#include "resources/openapi.h"
#include "resources/texts.h"
#include "settings/database.h"
#include "settings/listening.h"
#include "settings/settings.h"
#include "text/path.h"
#include "text/split.h"
#include "text/trim.h"
#include "text/wipe.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <charconv>

namespace app {
namespace {

// The threshold the LogLevel key names; info when it is absent, warning (and a word) when unknown.
logging::Level log_level(const std::filesystem::path& settings_file, const logging::Logger& log) {
    // This runs while the logger still has its starting threshold, since the constructor sets the
    // threshold from the value returned here.
    const std::string name = settings::read_log_level(settings_file);
    if (name.empty()) return logging::Level::info;
    if (const auto level = logging::parse_level(name)) return *level;
    log.warning("unknown LogLevel \"" + name + "\" (expected error, warning, info or debug); using info");
    return logging::Level::info;
}

// The whole number a key of the settings gives, from `low` to `high`; `fallback` when it is missing, and
// with a warning when it is no such number.
int whole_setting(const std::filesystem::path& settings_file, std::string_view key, int fallback, int low,
                  int high, const logging::Logger& log) {
    // An absent key and an empty value look the same here: both give the fallback without a
    // warning.
    const std::string text = settings::read_value(settings_file, key);
    if (text.empty()) return fallback;
    int value = -1;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // All the text must be used up, so "20x" is refused although from_chars reads 20 from it: ptr
    // stops at the "x", short of end. A number too large for int comes back as an error, and one
    // outside the range fails the last two tests. With the limits 0 to 1000000 and the fallback
    // 20, "1000001" logs the warning and gives 20.
    if (error == std::errc() && ptr == end && value >= low && value <= high) return value;
    log.warning(std::string(key) + " \"" + text + "\" is not a whole number from " + std::to_string(low) +
                " to " + std::to_string(high) + "; using " + std::to_string(fallback));
    return fallback;
}

// After how many refused logins within a minute an address is slowed: FailedLoginsPerMinute, 20 when
// missing, 0 to never slow.
int failed_logins_per_minute(const std::filesystem::path& settings_file, const logging::Logger& log) {
    return whole_setting(settings_file, settings::kFailedLoginsPerMinuteKey, 20, 0, 1000000, log);
}

// The resources the Writable key lists (by their path's name, "bancos", in any case), with a warning for
// every name that is no resource, or one that cannot take writes. Read once, at creation: the routes a
// resource has depend on it.
std::vector<const resources::Resource*> writable_resources(const std::filesystem::path& settings_file,
                                                           const logging::Logger& log) {
    std::vector<const resources::Resource*> writable;
    // The items split below are views into this string, so it has to outlive the loop.
    const std::string value = settings::read_value(settings_file, resources::texts::kWritableKey);
    for (const std::string_view item : text::split(value, ',')) {
        const auto name = text::trim(item, " \t");
        // Empty items are skipped without a warning, so "bancos, ,clientes," gives just two names
        // to look up.
        if (name.empty()) continue;
        const resources::Resource* found = nullptr;
        // Catalog paths begin with a slash, which substr(1) drops: "/bancos" is compared as
        // "bancos". The path must not be empty, or substr would throw.
        for (const auto* resource : resources::catalog())
            if (boost::beast::iequals(resource->path.substr(1), name)) found = resource;
        // The null test comes first because can_write takes the resource by reference. One bad
        // name costs only itself; the other names in the list still count.
        if (found == nullptr || !resources::can_write(*found)) {
            log.warning(std::string(resources::texts::kWritableKey) + ": \"" + std::string(name) + "\" " +
                        (found == nullptr ? "names no resource" : "cannot take writes") + "; it is left out");
            continue;
        }
        // A name listed twice is added twice, which does no harm: the constructor only asks
        // whether a resource is in the list. It compares pointers, so these must be the catalog's
        // own entries and not copies.
        writable.push_back(found);
    }
    return writable;
}

// Where the settings point now, for the start line: names only, never the login's password.
std::string database_summary(const std::filesystem::path& settings_file) {
    // A settings error becomes the text of the summary, so unreadable database settings show in
    // the start line but do not make the start fail.
    try {
        const auto database = settings::read_database(settings_file);
        if (database.driver == settings::kDriverSqlite) return "SQLite database " + database.database;
        return "SQL Server " + database.server + ", database " + database.database + ", login " +
               database.user;
    } catch (const settings::Error& e) {
        return e.what();
    }
}

// The accepted identities, with a warning for each problem and an error for each fault.
Identities read_credentials(const std::filesystem::path& settings_file, const logging::Logger& log,
                            const http::Router& router) {
    // Rights are checked against the routes registered at the time of the call, so the router must
    // be filled before this runs. Both creation and reload come through here; creation keeps the
    // faults to refuse the start, while reload only has them logged.
    auto identities =
        make_identities(settings::read_api_credentials(settings_file), settings_file, &router.routes());
    for (const auto& problem : identities.problems)
        log.warning(problem);
    for (const auto& fault : identities.faults)
        log.error(fault);
    return identities;
}

// The password in force for one identity: the clear one, or the hash read from its stored form. A fault
// leaves the identity with neither, so that it accepts nobody.
void choose_password(std::string_view who, std::string_view clear_key, std::string_view hash_key,
                     std::string& clear, const std::string& hash_text,
                     std::optional<auth::PasswordHash>& hash, std::vector<std::string>& faults) {
    // Without a hash the clear password, even an empty one, stays as the caller set it.
    if (hash_text.empty()) return;
    if (!clear.empty()) {
        faults.push_back(std::string(who) + ": " + std::string(clear_key) + " and " + std::string(hash_key) +
                         " are both set; keep only " + std::string(hash_key));
        // Neither password is preferred when both are set. Emptying the clear one while the hash
        // is still unset is what shuts this identity out.
        clear.clear();
        return;
    }
    if (!auth::crypto_available()) {
        faults.push_back(std::string(who) + ": " + std::string(hash_key) +
                         " is set, but this build has no OpenSSL to check a password hash");
        return;
    }
    std::string why;
    // From here on the clear password is known to be empty, so a text that fails to parse leaves
    // the identity with nothing to log in with. The parser's reason goes into the fault.
    hash = auth::parse_password_hash(hash_text, why);
    if (!hash)
        faults.push_back(std::string(who) + ": " + std::string(hash_key) + " is not a password hash: " + why);
}

// Whether some route answers the right: its method (or any, for "*") on its path or below it.
bool names_a_route(const auth::Right& right, const std::vector<http::RegisteredRoute>& routes) {
    // The right is tried alone, as a list of one, through the same auth::allows used for matching
    // paths. For "*" the route's own method is passed in. For a named method the second test is
    // needed: "GET /bancos" against a route POST /bancos passes allows, which is asked about GET,
    // and is turned down only because GET is not POST.
    for (const auto& route : routes)
        if (auth::allows({right}, right.method == "*" ? route.method : right.method, route.path) &&
            (right.method == "*" || right.method == route.method))
            return true;
    return false;
}

// The HTTPS certificate, read now; the password is wiped from memory once used.
std::shared_ptr<http::TlsContext> load_certificate(settings::Listening& listening) {
    // The password is moved out of the caller's listening settings, so certificate_password must
    // not be read there after this call.
    http::TlsFiles files{listening.certificate_file, listening.private_key_file,
                         std::move(listening.certificate_password)};
    // Declared after files, so it is destroyed first, while the password string still exists. That
    // also holds when load throws.
    const text::WipeOnExit wipe{files.password};
    return http::TlsContext::load(files);
}

} // namespace

std::vector<std::string> credential_problems(const settings::ApiCredentials& credentials,
                                             const std::filesystem::path& settings_file) {
    std::vector<std::string> problems;
    // With clients of its own, the service can do without ApiUser.
    const bool api_user_set =
        !credentials.user.empty() && (!credentials.password.empty() || !credentials.password_hash.empty());
    // An ApiUser left out entirely is fine as long as there are clients. With clients present, a
    // user without any password still gets the warning, as does a password without a user, because
    // a half-filled pair looks like a mistake.
    if (!api_user_set && (credentials.clients.empty() || !credentials.user.empty() ||
                          !credentials.password.empty() || !credentials.password_hash.empty()))
        problems.push_back(std::string(settings::kApiUserKey) + " or " +
                           std::string(settings::kApiPasswordKey) + " is empty in " +
                           text::utf8_path(settings_file) + ": every request will be refused");
    // Clients' credentials are cut at every ":", so such a password can never be sent.
    if (credentials.password.find(':') != std::string::npos)
        problems.push_back(std::string(settings::kApiPasswordKey) +
                           " contains \":\", which Basic authentication cannot carry: no client can log in");
    if (credentials.user.find(':') != std::string::npos)
        problems.push_back(std::string(settings::kApiUserKey) +
                           " contains \":\", which Basic authentication cannot carry: no client can log in");
    return problems;
}

// Nothing is logged or thrown here for a bad identity: the findings are collected in the result
// and the caller decides what to do with them. ApiUser is settled first because each client's name
// is then compared with it.
Identities make_identities(const settings::ApiCredentials& settings_credentials,
                           const std::filesystem::path& settings_file,
                           const std::vector<http::RegisteredRoute>* routes) {
    Identities out;
    out.problems = credential_problems(settings_credentials, settings_file);
    auto& accepted = out.credentials;
    accepted.user = settings_credentials.user;
    accepted.password = settings_credentials.password;
    const std::string file = text::utf8_path(settings_file);
    // The stored hash text is parsed into accepted.password_hash, and accepted.password may be
    // emptied on the way, which is why the copy is passed and not the settings' own value.
    choose_password("[DEFAULT] in " + file, settings::kApiPasswordKey, settings::kApiPasswordHashKey,
                    accepted.password, settings_credentials.password_hash, accepted.password_hash,
                    out.faults);
    for (const auto& settings_client : settings_credentials.clients) {
        const std::string who = "client \"" + settings_client.user + "\" in " + file;
        auth::Client client{settings_client.user, settings_client.password, std::nullopt, {}};
        choose_password(who, settings::kClientPasswordKey, settings::kClientPasswordHashKey, client.password,
                        settings_client.password_hash, client.password_hash, out.faults);
        // This looks at the settings and not at the client, whose password choose_password may
        // just have emptied. Otherwise a client with both passwords set would be reported a second
        // time, as having none.
        if (settings_client.password.empty() && settings_client.password_hash.empty())
            out.problems.push_back(who + ": neither Password nor PasswordHash is set; it cannot log in");
        // A client with ApiUser's name is dropped altogether, so its rights are not examined. A
        // client with a password fault, by contrast, stays in the list with no password to match.
        if (client.user == accepted.user) {
            out.faults.push_back(who + ": the client has ApiUser's name; give it a name of its own");
            continue;
        }
        if (client.user.find(':') != std::string::npos)
            out.problems.push_back(who + ": the name contains \":\", which Basic authentication cannot "
                                         "carry; it cannot log in");
        if ((client.password).find(':') != std::string::npos)
            out.problems.push_back(who + ": Password contains \":\", which Basic authentication cannot "
                                         "carry; it cannot log in");
        // Kept apart from out.problems so that the test for an empty Allow can tell a blank list
        // from one whose entries were rejected; the latter already has its own messages.
        std::vector<std::string> allow_problems;
        client.rights = auth::parse_rights(settings_client.allow, allow_problems);
        for (const auto& problem : allow_problems)
            out.problems.push_back(who + ", Allow: " + problem);
        if (client.rights.empty() && allow_problems.empty())
            out.problems.push_back(who + ": Allow is empty; every request of it gets 403");
        // A null routes pointer skips this check. A right that matches no route is only warned
        // about and stays in the client's rights.
        if (routes)
            for (const auto& right : client.rights)
                if (!names_a_route(right, *routes))
                    out.problems.push_back(who + ", Allow: \"" + right.method + " " + right.path +
                                           "\" names no route of the service");
        // The client is moved from here, so every check that reads it has to come before this
        // line.
        accepted.clients.push_back(std::move(client));
    }
    return out;
}

// Members are initialised in the order the class declares them, not the order written here. log_
// has to stay declared before front_, which is built from it.
Service::Service(std::filesystem::path settings_file, std::shared_ptr<logging::Sink> sink,
                 http::ServerOptions options, db::PoolOptions pool)
    : settings_file_(std::move(settings_file)), log_(std::move(sink)), options_(options),
      pool_(std::make_shared<db::Pool>(std::move(pool))) {
    log_.set_threshold(log_level(settings_file_, log_));
    // Nobody is accepted until the routes are known, against which the clients' rights are checked.
    credentials_ = std::make_shared<auth::AcceptedCredentials>(auth::Credentials{}, options_.clock);
    front_.use(http::compression_step());
    front_.use(http::json_step());
    front_.use(http::cors_step());
    // Created before the authentication step and the monitoring routes, which take this same
    // object. The server receives it too, through options_ in start.
    if (!options_.metrics) options_.metrics = std::make_shared<http::Metrics>();
    auth::LoginThrottle::Limits limits;
    limits.failures_per_minute = failed_logins_per_minute(settings_file_, log_);
    const auto throttle = std::make_shared<auth::LoginThrottle>(limits, options_.clock);
    // The authentication step and the server share one throttle: refusals the step reports are the
    // ones the server's pacing sees.
    options_.pacing = throttle;
    // The step gets pointers to the router and the logger, both members of this object. The router
    // is still empty here; the routes added below reach the step through that pointer.
    front_.use(auth::basic_auth_step(credentials_, &front_.router(), {&log_, options_.metrics, throttle}));
    // The path is copied and the pool shared, so the function does not depend on this object. The
    // path, not its contents, is captured, which lets a changed database setting take effect
    // without a restart.
    auto connect = [file = settings_file_, pool = pool_](db::Reuse reuse, db::Intent work) {
        return lease_database(file, *pool, reuse, std::nullopt, work);
    };
    const auto writable = writable_resources(settings_file_, log_);
    for (const auto* resource : resources::catalog())
        resources::register_routes(front_.router(), *resource, connect, log_,
                                   std::find(writable.begin(), writable.end(), resource) != writable.end());
    // The feed's page size, read for each request as every setting is.
    resources::register_feed(
        front_.router(), resources::catalog(), connect,
        [file = settings_file_, &log = log_] {
            // A value outside the range is warned about at each reading, and the default page size
            // is used for that request.
            return whole_setting(file, settings::kFeedPageSizeKey, resources::texts::kDefaultFeedPageSize, 1,
                                 resources::texts::kMaxFeedPageSize, log);
        },
        log_);
    // The answer is a constant and touches neither the settings nor the database, so it says
    // nothing about whether the database can be reached; GET /ready is a separate route.
    front_.router().add("GET", http::texts::kPingPath, [](const http::Request&, http::Response& response) {
        response.send(http::texts::kPong);
    });
    register_monitoring(front_.router(), settings_file_, pool_, options_.metrics, options_.clock, log_);
    register_docs_page(front_.router());
    // Last: the document describes every route above, and its own.
    resources::register_openapi(front_.router(), kVersion);
    // This must follow every registration above: against a router not yet filled, clients' rights
    // would be reported as naming no route.
    auto identities = read_credentials(settings_file_, log_, front_.router());
    // Faults are stored and not thrown, so the object can still be created and its log used; start
    // is what refuses.
    credential_faults_ = std::move(identities.faults);
    // This replaces the empty credentials in the object the authentication step already holds.
    credentials_->set(std::move(identities.credentials));
}

// Covers an owner that did not call stop; after an earlier stop, or without a start, it does
// nothing.
Service::~Service() {
    stop();
}

void Service::start(const std::string& address, Ports ports) {
    // The list dates from creation and reload_credentials does not change it, so a corrected
    // settings file lifts this refusal only for a newly created Service.
    if (!credential_faults_.empty()) {
        std::string message = "the API credentials cannot be used:";
        for (const auto& fault : credential_faults_)
            message += " " + fault + ".";
        throw std::runtime_error(message);
    }
    settings::Listening listening;
    try {
        listening = settings::read_listening(settings_file_);
    } catch (const settings::Error& e) {
        throw std::runtime_error(std::string(e.what()) + " (" + text::utf8_path(settings_file_) + ")");
    }
    std::vector<http::Listener> listeners;
    // A port of 0 in the settings means the listener is off. With any_free the settings' port only
    // decides that the listener exists; the 0 passed on then asks the system for a free port.
    if (listening.http_port != 0)
        listeners.push_back(
            {address, ports == Ports::any_free ? std::uint16_t(0) : listening.http_port, nullptr});
    std::shared_ptr<http::TlsContext> tls;
    if (listening.https_port != 0) {
        // Loaded before any listener is opened, so an unusable certificate stops the start with
        // nothing listening.
        tls = load_certificate(listening);
        listeners.push_back(
            {address, ports == Ports::any_free ? std::uint16_t(0) : listening.https_port, tls});
    } else if (!listening.certificate_file.empty()) {
        log_.warning(std::string(settings::kCertificateFileKey) + " is set but " +
                     std::string(settings::kHttpsPortKey) + " is not: HTTPS is off");
    }

    // The server is held locally until it has started. If start throws, it is destroyed here and
    // server_ is left as it was.
    auto server = std::make_unique<http::Server>(front_, log_, options_);
    server->start(listeners); // a failure is reported by the host, as the system expects it
    server_ = std::move(server);
    // The index follows the order in which the listeners were pushed: with both on, HTTP is 0 and
    // HTTPS is 1; with HTTP off, HTTPS is 0. Changing that order means changing the reading below
    // too.
    std::size_t index = 0;
    std::string listeners_text;
    http_port_ = https_port_ = 0;
    if (listening.http_port != 0) {
        listeners_text = server_->bound(index);
        // The port is asked of the server and not taken from the settings, because with any_free
        // the two differ. The increment comes after bound has used the same index.
        http_port_ = server_->port(index++);
    }
    if (listening.https_port != 0) {
        listeners_text += (listeners_text.empty() ? "" : ", and on ") + server_->bound(index) +
                          " (HTTPS, certificate " + tls->summary() + ")";
        https_port_ = server_->port(index++);
    }
    log_.info(std::string("WinZorvelAPI ") + kVersion + " listening on " + listeners_text + "; settings " +
              text::utf8_path(settings_file_) + "; " + database_summary(settings_file_));
    // An expired certificate does not prevent the start; the listener is already open when this is
    // logged.
    if (tls && tls->expired())
        log_.warning("the HTTPS certificate has expired (" + tls->summary() + "): clients will refuse it");
}

// Faults found now are logged as errors but do not stop the running service; the identity
// concerned simply accepts nobody. The new set goes into the object shared with the authentication
// step, so the pipeline needs no rebuilding.
void Service::reload_credentials() {
    credentials_->set(read_credentials(settings_file_, log_, front_.router()).credentials);
    log_.info("API credentials reloaded from " + text::utf8_path(settings_file_));
}

void Service::stop() {
    // Makes a repeated stop harmless, and keeps "stopped" out of the log when nothing was running.
    if (!server_) return;
    server_->stop();
    server_.reset();
    // The pool is closed after the server, so that no new request arrives to lease a connection.
    pool_->close_all();
    log_.info("stopped");
}

std::uint16_t Service::port() const {
    // stop leaves http_port_ at its old value, so the server is tested first to give 0 once
    // stopped.
    return server_ ? http_port_ : 0;
}

std::uint16_t Service::https_port() const {
    return server_ ? https_port_ : 0;
}

} // namespace app
