// The Linux host and the program's entry: runs the service in the foreground until SIGTERM or SIGINT (as
// systemd and a developer start it), or installs and removes its systemd unit.
//
// The switches are app/command_line.h's. The unit is written to
// /etc/systemd/system, or to the folder named by ZORVEL_UNIT_DIR (for tests and packaging). It is not
// enabled: like the Windows service, it starts only when asked to.
#include "app/command_line.h"
#include "app/service.h"
#include "app/texts.h"
#include "platform/executable_path.h"
#include "platform/memory.h"
#include "settings/settings.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <string>
#include <system_error>
#include <vector>

namespace app {
namespace {

std::filesystem::path unit_file() {
    const char* dir = std::getenv("ZORVEL_UNIT_DIR");
    return std::filesystem::path(dir && *dir ? dir : "/etc/systemd/system") /
           (std::string(texts::kServiceName) + ".service");
}

// systemd splits ExecStart at blanks unless the word is quoted.
std::string exec_start(const std::filesystem::path& program) {
    const std::string path = program.string();
    if (path.find(' ') == std::string::npos) return path;
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

void install_unit() {
    const auto file = unit_file();
    if (std::filesystem::exists(file)) throw std::runtime_error("The specified service already exists.");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Unit]\n"
        << "Description=" << texts::kDescription << "\n"
        << "After=network-online.target\n\n"
        << "[Service]\n"
        << "Type=simple\n"
        << "ExecStart=" << exec_start(platform::executable_path()) << "\n"
        << "ExecReload=/bin/kill -HUP $MAINPID\n\n"
        << "[Install]\n"
        << "WantedBy=multi-user.target\n";
    out.close();
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw std::runtime_error("Cannot write " + file.string() + ": " +
                                 std::generic_category().message(errno));
    }
}

void uninstall_unit() {
    const auto file = unit_file();
    std::error_code ec;
    if (!std::filesystem::remove(file, ec)) {
        if (ec) throw std::runtime_error("Cannot remove " + file.string() + ": " + ec.message());
        throw std::runtime_error("The specified service does not exist as an installed service.");
    }
}

int report(bool ok, bool silent, std::string_view success, std::string_view failure,
           const std::string& message) {
    if (ok) {
        if (!silent) std::cout << success << std::endl;
        return 0;
    }
    std::cerr << "Service \"" << texts::kDisplayName << "\"" << failure << "\"" << message << "\""
              << std::endl;
    return 1;
}

int run_registration(bool install, bool silent) {
    std::string message;
    try {
        install ? install_unit() : uninstall_unit();
    } catch (const std::exception& e) {
        message = e.what();
    }
    return install ? report(message.empty(), silent, texts::kInstalled, texts::kInstallFailed, message)
                   : report(message.empty(), silent, texts::kUninstalled, texts::kUninstallFailed, message);
}

HostUsage host_usage() {
    return {"serve HTTP (port 8082 unless set) in the foreground until SIGTERM or SIGINT",
            "write the systemd unit " + std::string(texts::kServiceName) +
                ".service (manual start); /uninstall removes it",
            "standard error; under systemd: journalctl -u " + std::string(texts::kServiceName)};
}

int serve() {
    // Block the signals the service acts on before any thread exists, so that only sigwait below receives
    // them: SIGTERM, SIGINT and SIGQUIT stop it cleanly, SIGHUP reloads the credentials, and SIGUSR1 and
    // SIGUSR2, which would otherwise end the process without its clean stop, are ignored (and logged).
    sigset_t handled_signals;
    sigemptyset(&handled_signals);
    for (const int handled : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&handled_signals, handled);
    pthread_sigmask(SIG_BLOCK, &handled_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Before any thread allocates: the allocator fixes its arena limit when the first thread arena is made.
    platform::tune_allocator_for_large_answers();

    Service service(settings::settings_path(platform::executable_path()),
                    std::make_shared<logging::StderrSink>());
    try {
        service.start();
    } catch (const std::exception& e) {
        std::cerr << texts::kServiceFailedOn << "start: " << e.what() << std::endl;
        return 1;
    }
    // SIGHUP (systemctl reload) reads the API credentials again; the other settings are read per request.
    int signal = 0;
    while (sigwait(&handled_signals, &signal) == 0) {
        if (signal == SIGHUP) {
            service.reload_credentials();
        } else if (signal == SIGUSR1 || signal == SIGUSR2) {
            service.log().info(std::string(signal == SIGUSR1 ? "SIGUSR1" : "SIGUSR2") + " ignored");
        } else {
            break;
        }
    }
    service.stop();
    return 0;
}

int run_host(const std::vector<std::string>& args) {
    const CommandLine line = parse_command_line(args);
    if (line.action == Action::install || line.action == Action::uninstall)
        return run_registration(line.action == Action::install, line.silent);
    if (const auto reply =
            reply_to(line, settings::settings_path(platform::executable_path()), host_usage())) {
        (reply->to_stderr ? std::cerr : std::cout) << reply->text << std::flush;
        return reply->exit_code;
    }
    return serve();
}

} // namespace
} // namespace app

int main(int argc, char** argv) {
    return app::run_host(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
