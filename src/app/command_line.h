// The program's command line, the same on every system.
//
//   (nothing)                 serve: in the foreground on Linux, under the service manager on Windows
//   /install, /uninstall      register or remove the service; with /silent, say nothing on success
//   --help, -h, /?            print usage and exit 0
//   --version                 print the version and exit 0
//   --check-credentials       exit 0 when the settings file holds usable API credentials, else say why on
//                             standard error and exit 1 (a systemd ExecCondition: no start without them);
//                             the clients' sections too
//   --hash-password           read a password from standard input (one line) and print its stored form
//                             for ApiPasswordHash or a client's PasswordHash
// Switches are also taken with "-" in place of "/" and in any case. Anything else is a usage error: the
// usage goes to standard error and the program exits 2 without starting anything.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

enum class Action { serve, install, uninstall, help, version, check_credentials, hash_password, usage_error };

struct CommandLine {
    Action action = Action::serve;
    bool silent = false;
    std::string unknown; // the first argument not understood, for usage_error
};

// Arguments after the program's name, in UTF-8.
CommandLine parse_command_line(std::span<const std::string> args);

// What the usage says of the system's own ways, passed by each system's host: what the program does
// without a switch, what /install does, and where the log goes (after "Log: ").
struct HostUsage {
    std::string serve;
    std::string install;
    std::string log;
};

// The usage text: the switches, the settings file's path and keys, and where the log goes.
std::string usage(const std::filesystem::path& settings_file, const HostUsage& host);

// "WinZorvelAPI <version> (<commit>)".
std::string version_line();

// What the program prints for help, version, the credentials check and a usage error, and its exit code;
// nothing for the actions that do something (serve, install, uninstall).
struct Reply {
    bool to_stderr = false;
    std::string text;
    int exit_code = 0;
};
// `input` is read by --hash-password only.
std::optional<Reply> reply_to(const CommandLine& line, const std::filesystem::path& settings_file,
                              const HostUsage& host, std::istream& input);
std::optional<Reply> reply_to(const CommandLine& line, const std::filesystem::path& settings_file,
                              const HostUsage& host);

} // namespace app
