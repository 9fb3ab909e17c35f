// The command line; see command_line.h.
#include "app/command_line.h"

#include "app/texts.h"
#include "app/version.h"
#include "text/ascii.h"
#include "text/path.h"

namespace app {
namespace {

// "/name" or "-name", any case.
bool is_switch(std::string_view arg, std::string_view name) {
    return arg.size() == name.size() + 1 && (arg[0] == '/' || arg[0] == '-') &&
           text::iequals_ascii(arg.substr(1), name);
}

} // namespace

CommandLine parse_command_line(std::span<const std::string> args) {
    CommandLine line;
    bool install = false, uninstall = false, help = false, version = false;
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
        else if (line.unknown.empty())
            line.unknown = arg.empty() ? std::string("\"\"") : std::string(arg);
    }
    if (!line.unknown.empty())
        line.action = Action::usage_error;
    else if (help)
        line.action = Action::help;
    else if (version)
        line.action = Action::version;
    else if (install)
        line.action = Action::install;
    else if (uninstall)
        line.action = Action::uninstall;
    return line;
}

std::string usage(const std::filesystem::path& settings_file) {
    std::string text;
    text += "Usage: WinZorvelAPI [/install | /uninstall] [/silent] | --help | --version\n\n";
    text += "  (no switch)   ";
#ifdef _WIN32
    text += "run as the Windows service " + std::string(texts::kServiceName) +
            " (started by the service manager)\n";
    text += "  /install      register the service (manual start); /uninstall removes it\n";
#else
    text += "serve HTTP on port 8082 in the foreground until SIGTERM or SIGINT\n";
    text += "  /install      write the systemd unit " + std::string(texts::kServiceName) +
            ".service (manual start); /uninstall removes it\n";
#endif
    text += "  /silent       with /install or /uninstall: no message on success\n";
    text += "  --help        this text;  --version  the version\n\n";
    text += "Settings file: " + text::utf8_path(settings_file) + ", section [DEFAULT]:\n";
    text += "  Driver (MSSQL or SQLite), Server, DataBase, UserSQL, PasswordSQL: the database\n";
    text += "  ApiUser, ApiPassword: the Basic credentials clients must send\n";
    text += "  LogLevel: error, warning, info (default) or debug\n\n";
#ifdef _WIN32
    text += "Log: errors and warnings in the Windows event log (source " + std::string(texts::kServiceName) +
            "); everything on standard error when run from a console.\n";
#else
    text += "Log: standard error; under systemd: journalctl -u " + std::string(texts::kServiceName) + "\n";
#endif
    return text;
}

std::optional<Reply> reply_to(const CommandLine& line, const std::filesystem::path& settings_file) {
    switch (line.action) {
    case Action::help:
        return Reply{false, usage(settings_file), 0};
    case Action::version:
        return Reply{false, version_line() + "\n", 0};
    case Action::usage_error:
        return Reply{true, "Unknown switch: " + line.unknown + "\n\n" + usage(settings_file), 2};
    default:
        return std::nullopt;
    }
}

std::string version_line() {
    return std::string("WinZorvelAPI ") + kVersion + " (" + kCommit + ")";
}

} // namespace app
