// The command line; see command_line.h.
#include "app/command_line.h"

#include "app/service.h"
#include "app/version.h"
#include "auth/password_hash.h"
#include "logging/logging.h"
#include "settings/settings.h"
#include "text/ascii.h"
#include "text/path.h"
#include "text/wipe.h"

#include <fstream>
#include <iostream>

namespace app {
namespace {

// "/name" or "-name", any case.
bool is_switch(std::string_view arg, std::string_view name) {
    // The length test comes first, so an empty argument never reaches arg[0]. It also keeps
    // "--help" from matching "help": six characters where five are wanted.
    return arg.size() == name.size() + 1 && (arg[0] == '/' || arg[0] == '-') &&
           text::iequals_ascii(arg.substr(1), name);
}

} // namespace

// Collects the switches first and picks the action afterwards, so their order on the command line
// does not change the result.
CommandLine parse_command_line(std::span<const std::string> args) {
    CommandLine line;
    bool install = false, uninstall = false, help = false, version = false, check = false, hash = false;
    // The double-dash forms are compared exactly, unlike the switches, which ignore case. Only the
    // first unknown argument is kept. An empty one is stored as two quote marks, because an empty
    // unknown means that everything was understood.
    for (const std::string_view arg : args) {
        if (is_switch(arg, "install"))
            install = true;
        else if (is_switch(arg, "uninstall"))
            uninstall = true;
        else if (is_switch(arg, "silent"))
            line.silent = true;
        else if (arg == "--help" || is_switch(arg, "h") || is_switch(arg, "?") || is_switch(arg, "help"))
            help = true;
        else if (arg == "--version" || is_switch(arg, "version"))
            version = true;
        else if (arg == "--check-credentials")
            check = true;
        else if (arg == "--hash-password")
            hash = true;
        else if (line.unknown.empty())
            line.unknown = arg.empty() ? std::string("\"\"") : std::string(arg);
    }
    // The order of these tests is the precedence. An unknown argument beats everything, "/install
    // --help" only prints the help, and /install wins over /uninstall. With none of them, as with
    // /silent alone, the action stays serve.
    if (!line.unknown.empty())
        line.action = Action::usage_error;
    else if (help)
        line.action = Action::help;
    else if (version)
        line.action = Action::version;
    else if (check)
        line.action = Action::check_credentials;
    else if (hash)
        line.action = Action::hash_password;
    else if (install)
        line.action = Action::install;
    else if (uninstall)
        line.action = Action::uninstall;
    return line;
}

std::string usage(const std::filesystem::path& settings_file, const HostUsage& host) {
    std::string text;
    text +=
        "Usage: WinZorvelAPI [/install | /uninstall] [/silent] | --check-credentials | --hash-password |\n"
        "                    --help | --version\n\n";
    text += "  (no switch)   " + host.serve + "\n";
    text += "  /install      " + host.install + "\n";
    text += "  /silent       with /install or /uninstall: no message on success\n";
    text += "  --check-credentials\n";
    text += "                exit 0 when ApiUser and ApiPassword are usable, else say why and exit 1\n";
    text += "  --hash-password\n";
    text += "                read a password (one line) from standard input; print it hashed for\n";
    text += "                ApiPasswordHash or a client's PasswordHash\n";
    text += "  --help        this text;  --version  the version\n\n";
    text += "Settings file: " + text::utf8_path(settings_file) + ", section [DEFAULT]:\n";
    text += "  Driver (MSSQL or SQLite), Server, DataBase, UserSQL, PasswordSQL: the database\n";
    text += "  ApiUser, ApiPassword: the Basic credentials clients must send\n";
    text += "  ApiPasswordHash: in place of ApiPassword, its hash (--hash-password)\n";
    text += "Sections [Client <user>], one per client with rights of its own: Password or PasswordHash,\n";
    text += "  Allow: the rights, \"METHOD /path\" separated by commas (\"GET /bancos, DELETE /modelo\",\n";
    text += "  \"GET *\"); none by default\n";
    text += "  LogLevel: error, warning, info (default) or debug\n";
    text += "  HttpPort (8082; 0: off), HttpsPort (none: no HTTPS), CertificateFile, PrivateKeyFile,\n";
    text += "  CertificatePassword: where to listen and HTTPS's certificate, read at start\n\n";
    text += "Log: " + host.log + "\n";
    return text;
}

namespace {

// Whether the service could accept a client with the file as it is now. An unreadable file is named as
// such: empty credentials would be the wrong lead when only the file's mode is wrong.
Reply check_credentials(const std::filesystem::path& settings_file) {
    const std::string path = text::utf8_path(settings_file);
    std::error_code error;
    if (!std::filesystem::is_regular_file(settings_file, error))
        return {true, "Settings file not found: " + path + "\n", 1};
    if (!std::ifstream(settings_file)) return {true, "Cannot read the settings file " + path + "\n", 1};
    const auto credentials = settings::read_api_credentials(settings_file);
    // The service's own routes, which the clients' rights must name: made as the service makes them,
    // without starting anything.
    const Service service(settings_file, std::make_shared<logging::NullSink>());
    const auto routes = const_cast<Service&>(service).front().router().routes();
    const auto identities = make_identities(credentials, settings_file, &routes);
    std::string text;
    for (const auto& fault : identities.faults)
        text += fault + "\n";
    for (const auto& problem : identities.problems)
        text += problem + "\n";
    if (!text.empty()) return {true, text, 1};
    std::string ok;
    if (!credentials.user.empty())
        ok = std::string(settings::kApiUserKey) + " and " +
             std::string(credentials.password_hash.empty() ? settings::kApiPasswordKey
                                                           : settings::kApiPasswordHashKey) +
             " are set in " + path + "\n";
    for (const auto& client : credentials.clients)
        ok += "Client \"" + client.user + "\" is set in " + path + "\n";
    return {false, ok, 0};
}

// The stored form of the password on the first line of `input`.
Reply hash_password(std::istream& input) {
    std::string password;
    std::getline(input, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    const text::WipeOnExit wipe{password};
    if (password.empty()) return {true, "No password on standard input\n", 1};
    if (password.find(':') != std::string::npos)
        return {true, "The password contains \":\", which Basic authentication cannot carry\n", 1};
    if (password.find('\0') != std::string::npos)
        return {true, "The password contains a NUL byte, which no login can match\n", 1};
    try {
        return {false, auth::hash_password(password) + "\n", 0};
    } catch (const std::exception& e) {
        return {true, std::string(e.what()) + "\n", 1};
    }
}

} // namespace

std::optional<Reply> reply_to(const CommandLine& line, const std::filesystem::path& settings_file,
                              const HostUsage& host) {
    // Only this overload ties the reply to the process's own standard input; the other takes
    // whatever stream the caller supplies.
    return reply_to(line, settings_file, host, std::cin);
}

std::optional<Reply> reply_to(const CommandLine& line, const std::filesystem::path& settings_file,
                              const HostUsage& host, std::istream& input) {
    switch (line.action) {
    case Action::hash_password:
        return hash_password(input);
    case Action::check_credentials:
        return check_credentials(settings_file);
    case Action::help:
        return Reply{false, usage(settings_file, host), 0};
    case Action::version:
        return Reply{false, version_line() + "\n", 0};
    case Action::usage_error:
        // Exit code 2 sets a mistyped command line apart from a check or hashing that failed,
        // which gives 1.
        return Reply{true, "Unknown switch: " + line.unknown + "\n\n" + usage(settings_file, host), 2};
    // Serve, install and uninstall end here, and the empty result tells the caller to carry out
    // the action itself. An Action added without a case of its own would be treated the same way.
    default:
        return std::nullopt;
    }
}

std::string version_line() {
    // Starting from a std::string makes each + join text; two plain literals could not be added.
    return std::string("WinZorvelAPI ") + kVersion + " (" + kCommit + ")";
}

} // namespace app
