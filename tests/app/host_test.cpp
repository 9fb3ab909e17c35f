// The built program as a system runs it: command-line registration of the systemd unit, and serving in
// the foreground until SIGTERM.
#include "support/certificates.h"
#include "support/free_port.h"
#include "support/service_fixture.h"
#include "support/tls_client.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

// Runs the real executable as a child process and judges it by its exit code and by what it wrote
// to standard output and standard error. Each test makes an InstalledCopy; run() starts the
// program and waits for its end, while start() and wait() are used apart when the test must talk
// to the program in between. Underneath, spawn() redirects both outputs into files and finish()
// reads them once the child has ended. The serving tests poll with a deadline, then steer the
// program through its settings file and signals.
extern char** environ;

namespace {

using namespace testing_http;

// A file that cannot be opened gives an empty string and no error, so a check that expects some
// text fails on it by itself.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `exit_code` is the program's own code, or 128 plus the signal number when a signal ended it.
struct Outcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Starts `program` with `args`, stdout and stderr into files of `dir`, and ZORVEL_UNIT_DIR set to `unit_dir`.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& dir, const std::filesystem::path& unit_dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened on the files in the child only. Truncating them lets several
    // runs share one folder without mixing their texts, provided that one run ends before the next
    // starts.
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Owns the strings that `env` points into. It must be complete before the first pointer is
    // taken, because growing the vector afterwards could move the strings, and it must live until
    // posix_spawn has returned.
    std::vector<std::string> env_store;
    // An inherited ZORVEL_UNIT_DIR is left out, so that the child does not get two entries of that
    // name. The equals sign belongs to the prefix, so a variable whose name merely begins the same
    // way is kept.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("ZORVEL_UNIT_DIR=", 0) != 0) env_store.emplace_back(*e);
    env_store.push_back("ZORVEL_UNIT_DIR=" + unit_dir.string());
    std::vector<char*> env;
    for (auto& e : env_store)
        env.push_back(e.data());
    // posix_spawn takes no lengths: a null pointer marks the end of the environment, and likewise
    // of the arguments below.
    env.push_back(nullptr);
    // The first argument is the program's own path, as is the custom; the caller's arguments
    // follow from index 1.
    std::vector<std::string> argv_store{program.string()};
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Takes the path as given, without searching PATH, and returns an error number instead of
    // setting errno.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    // Released before the result is looked at, so the failing path frees them too.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.string());
    return pid;
}

// Waits without a time limit: the program must end by itself or have been sent a signal
// beforehand. The files are read only after the exit, when all that the program wrote is in them.
Outcome finish(pid_t pid, const std::filesystem::path& dir) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by SIGTERM (15) gives 143, as in a shell, which cannot be mistaken for the
    // codes 0, 1 and 2 expected by the tests.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(dir / "stdout"),
            read_file(dir / "stderr")};
}

// A copy of the built program in a folder whose name holds a blank, with its own settings file.
class InstalledCopy {
public:
    InstalledCopy() {
        folder_ = dir_.path() / "Zorvel Service";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(units());
        std::filesystem::copy_file(ZORVEL_BINARY, program());
        std::ofstream(folder_ / "WinZorvelAPI.ini") << default_settings();
    }
    std::filesystem::path program() const { return folder_ / "WinZorvelAPI"; }
    std::filesystem::path settings() const { return folder_ / "WinZorvelAPI.ini"; }
    std::filesystem::path units() const { return dir_.path() / "units"; }
    std::filesystem::path unit() const { return units() / "ZorvelService.service"; }
    Outcome run(const std::vector<std::string>& args) const { return finish(start(args), dir_.path()); }
    pid_t start(const std::vector<std::string>& args = {}) const {
        return spawn(program(), args, dir_.path(), units());
    }
    Outcome wait(pid_t pid) const { return finish(pid, dir_.path()); }
    // What a running copy has written to standard error so far.
    std::string err_so_far() const { return read_file(dir_.path() / "stderr"); }

private:
    testing_files::TempFolder dir_;
    std::filesystem::path folder_;
};

TEST(HostRegistration, InstallWritesUnitAndUninstallRemovesIt) {
    InstalledCopy copy;
    // The tests vary the switch on purpose: a dash or a slash, in upper, lower or mixed case, must
    // mean the same.
    const auto installed = copy.run({"-INSTALL"});
    EXPECT_EQ(installed.exit_code, 0) << installed.err;
    EXPECT_EQ(installed.out, "Service installed successfully\n");
    EXPECT_EQ(installed.err, "");
    const auto unit = read_file(copy.unit());
    // The line feeds at both ends make this match a whole line of the unit, not a part of a longer
    // one.
    EXPECT_NE(unit.find("\nDescription=Servi\xC3\xA7o de End Points (API porta 8082) do ERP ZORVEL\n"),
              std::string::npos)
        << unit;
    // The path holds a blank, so it is quoted.
    EXPECT_NE(unit.find("\nExecStart=\"" + copy.program().string() + "\"\n"), std::string::npos) << unit;

    // Installing over an existing unit is an error, not a silent replacement: exit code 1, and
    // text on standard error alone.
    const auto again = copy.run({"/install"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err,
              "Service \"ZorvelAPIService\" failed to install with error: \"The specified service already "
              "exists.\"\n");

    const auto removed = copy.run({"/Uninstall"});
    EXPECT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_EQ(removed.out, "Service uninstalled successfully\n");
    EXPECT_FALSE(std::filesystem::exists(copy.unit()));
}

TEST(HostRegistration, SilentHidesOnlySuccess) {
    InstalledCopy copy;
    const auto installed = copy.run({"/install", "/SILENT"});
    EXPECT_EQ(installed.exit_code, 0);
    // The joined text is empty only if both outputs are.
    EXPECT_EQ(installed.out + installed.err, "");
    EXPECT_TRUE(std::filesystem::exists(copy.unit()));

    // The unit from the first run still exists, so this install fails, and its message appears in
    // spite of the silent switch.
    const auto failed = copy.run({"-install", "-silent"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.err.find("failed to install with error: "), std::string::npos);

    EXPECT_EQ(copy.run({"/uninstall", "/silent"}).out, "");
    // The uninstall just before has removed the unit, so this second one has nothing to remove and
    // must say so.
    const auto missing = copy.run({"/uninstall", "/silent"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err,
              "Service \"ZorvelAPIService\" failed to uninstall with error: \"The specified service does "
              "not exist as an installed service.\"\n");
}

// The attempt to connect is the whole check: the client is dropped at once without sending a
// request.
bool port_answers(unsigned short port) {
    try {
        Client client(port);
        return true;
    } catch (const boost::system::system_error&) {
        return false;
    }
}

// Serving uses the fixed port 8082, so both behaviours live in one test that cannot overlap itself.
TEST(HostServing, ServesUntilSigtermAndRefusesTakenPort) {
    InstalledCopy copy;
    {
        // Port taken (by this test, or by anything else already on 8082): a clear message and exit 1.
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::acceptor blocker(ioc);
        // Failures go into `ec` and do not throw: if another program already holds the port,
        // binding fails, but the port is taken all the same and the run below is still meaningful.
        boost::system::error_code ec;
        blocker.open(boost::asio::ip::tcp::v4(), ec);
        // Bound even while earlier connections to 8082 wait out TIME_WAIT, as the program's own socket is:
        // otherwise the program would get the port and serve, and the run below would not end.
        blocker.set_option(boost::asio::socket_base::reuse_address(true), ec);
        blocker.bind({boost::asio::ip::address_v4::any(), 8082}, ec);
        if (!ec) blocker.listen(1, ec);
        // Must run while `blocker` is in scope. The program then fails to start and ends by
        // itself, which run() depends on.
        const auto taken = copy.run({});
        EXPECT_EQ(taken.exit_code, 1);
        EXPECT_NE(taken.err.find("Service failed on start: "), std::string::npos) << taken.err;
        EXPECT_NE(taken.err.find("8082"), std::string::npos) << taken.err;
    }
    // The blocker was closed at the end of its block, so an answer now comes from some other
    // program, and the requests below would reach that one.
    if (port_answers(8082)) GTEST_SKIP() << "another program holds port 8082";

    const pid_t pid = copy.start();
    // The test learns that the program is ready only by connecting, so it tries every 20 ms for up
    // to 10 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!port_answers(8082) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        Client client(8082);
        const auto a = client.send(request("GET", "/ping", auth_header()));
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, "pong");
    }
    // SIGHUP reads the credentials again without a restart.
    std::ofstream(copy.settings()) << "[DEFAULT]\nApiUser=novo\nApiPassword=segredo\n";
    // The stream above was closed at the end of its statement, so the program finds the whole new
    // file when the signal arrives.
    kill(pid, SIGHUP);
    bool reloaded = false;
    // The reload happens at some moment after the signal, so requests with the new pair are
    // repeated until one is accepted. The limit lies five seconds past the start's deadline, so a
    // slow start does not use up the time for the reload.
    while (!reloaded && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5)) {
        reloaded = Client(8082).send(request("GET", "/ping", auth_header("novo", "segredo"))).status == 200;
        if (!reloaded) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reloaded);
    // The new pair replaces the old one; it is not accepted in addition to it.
    EXPECT_EQ(Client(8082).send(request("GET", "/ping", auth_header())).status, 401);
    kill(pid, SIGTERM);
    const auto stopped = copy.wait(pid);
    // Code 0 shows that the program handled SIGTERM and shut down in order; being killed by it
    // would give 143.
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
    EXPECT_FALSE(port_answers(8082));
    EXPECT_NE(stopped.err.find("info: API credentials reloaded from "), std::string::npos) << stopped.err;
    // The new password was read during the reload, so this is where it could have slipped into the
    // log.
    EXPECT_EQ(stopped.err.find("segredo"), std::string::npos) << stopped.err;
}

using testing_support::free_port;

// HTTPS from the program itself: an unusable certificate fails the start like a taken port, naming the
// file and never the password; with plain HTTP off, only the HTTPS port serves.
TEST(HostServing, HttpsOnlyAndAFailedCertificate) {
    const testing_tls::TestCertificates certificates;
    InstalledCopy copy;
    const std::string https = "HttpsPort=" + std::to_string(free_port()) +
                              "\nCertificateFile=" + certificates.chain().string() +
                              "\nPrivateKeyFile=" + (certificates / "leaf-encrypted.key").string() + "\n";
    std::ofstream(copy.settings()) << default_settings() << https << "CertificatePassword=not-it\n";
    const auto failed = copy.run({});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.err.find("Service failed on start: Cannot decrypt the private key in " +
                              (certificates / "leaf-encrypted.key").string() + ": wrong CertificatePassword"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(failed.err.find("not-it"), std::string::npos) << failed.err;

    const unsigned short port = free_port();
    std::ofstream(copy.settings()) << default_settings() << "HttpPort=0\nHttpsPort=" << port
                                   << "\nCertificateFile=" << certificates.chain().string()
                                   << "\nPrivateKeyFile=" << (certificates / "leaf-encrypted.key").string()
                                   << "\nCertificatePassword=" << testing_tls::kKeyPassword << "\n";
    const pid_t pid = copy.start();
    std::string pong;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pong.empty() && std::chrono::steady_clock::now() < deadline) {
        try {
            testing_tls::TlsClient client(port, {TLS1_2_VERSION, TLS1_3_VERSION, "", certificates.root()});
            pong = client.send(request("GET", "/ping", auth_header())).body;
        } catch (const boost::system::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_EQ(pong, "pong");
    kill(pid, SIGTERM);
    const auto stopped = copy.wait(pid);
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
    // Every address of both families, named as bound.
    EXPECT_NE(stopped.err.find("listening on 0.0.0.0:" + std::to_string(port) +
                               " and [::]:" + std::to_string(port) + " (HTTPS, certificate CN=localhost"),
              std::string::npos)
        << stopped.err;
    EXPECT_EQ(stopped.err.find(testing_tls::kKeyPassword), std::string::npos) << stopped.err;
}

// SIGUSR1 and SIGUSR2 would end a program that does not handle them, without its clean stop: the service
// ignores them and logs that it did. SIGQUIT stops it cleanly, as SIGTERM does.
TEST(HostServing, SigusrIsIgnoredAndSigquitStopsCleanly) {
    InstalledCopy copy;
    const unsigned short port = free_port();
    std::ofstream(copy.settings()) << default_settings() << "HttpPort=" << port << "\n";
    const pid_t pid = copy.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!port_answers(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGUSR1);
    kill(pid, SIGUSR2);
    // The program writes its log lines at least every 100 ms: both signals were taken once both are there.
    while (copy.err_so_far().find("SIGUSR2 ignored") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Client(port).send(request("GET", "/ping", auth_header())).body, "pong");
    kill(pid, SIGQUIT);
    const auto stopped = copy.wait(pid);
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
    EXPECT_NE(stopped.err.find("info: SIGUSR1 ignored"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("info: SIGUSR2 ignored"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("info: stopped"), std::string::npos) << stopped.err;
}

// --help and --version answer and exit; anything unknown is a usage error that starts nothing (the
// fixed port stays free even while the program runs).
TEST(HostCommandLine, HelpVersionAndUnknownSwitches) {
    InstalledCopy copy;
    for (const std::string help : {"--help", "-h", "/?", "-HELP"}) {
        const auto a = copy.run({help});
        EXPECT_EQ(a.exit_code, 0) << help;
        EXPECT_NE(a.out.find("Usage: WinZorvelAPI"), std::string::npos) << a.out;
        // The help names the settings file of this very copy, so the path has to come from where
        // the program lies and cannot be a fixed text.
        EXPECT_NE(a.out.find(copy.settings().string()), std::string::npos) << a.out;
        EXPECT_NE(a.out.find("journalctl -u ZorvelService"), std::string::npos) << a.out;
        EXPECT_EQ(a.err, "");
    }
    const auto version = copy.run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // Pins only the major version, so a new minor version does not break the test.
    EXPECT_TRUE(version.out.starts_with("WinZorvelAPI 1.")) << version.out;
    // Three ways to be wrong: an unknown switch with a value, a known switch followed by an extra
    // word, and a bare word. The second must not install anything, which the check after the loop
    // confirms.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--port=1"}, std::vector<std::string>{"/install", "extra"},
          std::vector<std::string>{"serve"}}) {
        const auto a = copy.run(args);
        // Code 2 marks a usage error, apart from code 1 for an operation that was understood but
        // failed.
        EXPECT_EQ(a.exit_code, 2) << args[0];
        EXPECT_EQ(a.out, "");
        EXPECT_NE(a.err.find("Unknown switch: "), std::string::npos) << a.err;
        EXPECT_NE(a.err.find("Usage: WinZorvelAPI"), std::string::npos) << a.err;
    }
    EXPECT_FALSE(std::filesystem::exists(copy.unit()));
}

// The start condition of the packaged unit: passes only with a pair some client could send, and says why
// not on standard error otherwise.
TEST(HostCommandLine, CheckCredentialsPassesOnlyWithUsableCredentials) {
    struct Case {
        const char* settings;
        int exit_code;
        const char* said;
    };
    // A commented-out password and a pair under another section count as not set and give the same
    // text as empty values. A colon in either value has a message of its own that names the key.
    const Case cases[] = {
        {"[DEFAULT]\nApiUser=erp\nApiPassword=segredo\n", 0, "ApiUser and ApiPassword are set in "},
        {"; fresh\n[DEFAULT]\nApiUser=\nApiPassword=\n", 1, "ApiUser or ApiPassword is empty in "},
        {"[DEFAULT]\nApiUser=erp\n", 1, "ApiUser or ApiPassword is empty in "},
        {"[DEFAULT]\nApiUser=erp\n;ApiPassword=segredo\n", 1, "ApiUser or ApiPassword is empty in "},
        {"[OTHER]\nApiUser=erp\nApiPassword=segredo\n", 1, "ApiUser or ApiPassword is empty in "},
        {"[DEFAULT]\nApiUser=e:rp\nApiPassword=segredo\n", 1, "ApiUser contains \":\""},
        {"[DEFAULT]\nApiUser=erp\nApiPassword=se:gredo\n", 1, "ApiPassword contains \":\""},
    };
    InstalledCopy copy;
    for (const auto& c : cases) {
        std::ofstream(copy.settings(), std::ios::trunc) << c.settings;
        const auto a = copy.run({"--check-credentials"});
        EXPECT_EQ(a.exit_code, c.exit_code) << c.settings;
        // Success on standard output, the reasons on standard error; a sentence ending in " in " names the
        // file.
        std::string said = c.said;
        if (said.ends_with(" in ")) said += copy.settings().string();
        EXPECT_NE((c.exit_code == 0 ? a.out : a.err).find(said), std::string::npos) << a.out << a.err;
        // The stream that is not meant to carry the message must stay empty, so a script can rely
        // on either one.
        EXPECT_EQ((c.exit_code == 0 ? a.err : a.out), "") << c.settings;
        EXPECT_EQ((a.out + a.err).find("segredo"), std::string::npos) << "a password shown";
    }
    std::filesystem::remove(copy.settings());
    const auto missing = copy.run({"--check-credentials"});
    EXPECT_EQ(missing.exit_code, 1);
    // A missing file has its own message and is not reported as empty credentials.
    EXPECT_EQ(missing.err, "Settings file not found: " + copy.settings().string() + "\n");
    // The check only reads: no unit written, nothing served.
    EXPECT_FALSE(std::filesystem::exists(copy.unit()));
}

} // namespace
