// The built program gives memory back after bursts of clients that hold connections and then go away:
// a few seconds after every connection of a burst has closed, its resident memory is back within 10 MB of
// what it was idle. Three bursts, as clients meet the service: 300 clients that ask for a 2 MB list and
// never read it, the same asking for gzip, and 300 TLS handshakes that stall after the ClientHello.
// The program runs as a separate process and its resident memory is read from /proc.
#include "support/certificates.h"
#include "support/free_port.h"
#include "support/sanitizers.h"
#include "support/service_fixture.h"
#include "support/temp_files.h"
#include "support/tls_client.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace testing_http;
using testing_support::free_port;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr bool kSanitized = testing_support::kAddressSanitizer;

constexpr int kClients = 300;
// How far above idle the resident memory may stay once a burst is over.
constexpr double kToleranceMb = 10.0;
// How much a burst must raise the resident memory for the test to mean anything: more than the tolerance,
// so a service that kept all of it would fail.
constexpr double kMinimumGrowthMb = 1.5 * kToleranceMb;

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The resident memory of process `pid` in MB (VmRSS of /proc/<pid>/status); 0 once it is gone.
double rss_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// A loopback connection to `port`, with a small receive buffer when `receive_buffer` is given, so the
// server keeps what does not fit; -1 when it cannot connect.
int connect_loopback(unsigned short port, int receive_buffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Bytes received and not read on `fd`.
int queued(int fd) {
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

// Connections waiting in the accept queue of the loopback listener on `port` (for a listening socket,
// the receive-queue field of /proc/net/tcp and tcp6), so that a burst of connections is paced to what the
// server takes: one beyond the listen backlog would wait a second for its SYN to be sent again.
int accept_queue(unsigned short port) {
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    int waiting = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, address, remote, state, queues;
            fields >> slot >> address >> remote >> state >> queues;
            if (state == "0A" && address.ends_with(local))
                waiting += std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return waiting;
}

// Client connections, closed all at once when asked or when they go out of scope.
class Connections {
public:
    ~Connections() { close_all(); }
    void add(int fd) { fds_.push_back(fd); }
    const std::vector<int>& fds() const { return fds_; }
    void close_all() {
        for (const int fd : fds_)
            ::close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

// The first flight of a TLS client, made once by an OpenSSL client over memory: what every stalled client
// sends before it goes silent.
std::string client_hello() {
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                    SSL_CTX_free);
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    BIO* incoming = BIO_new(BIO_s_mem());
    BIO* outgoing = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl.get(), incoming, outgoing); // the SSL object owns both from here
    SSL_set_tlsext_host_name(ssl.get(), "localhost");
    SSL_connect(ssl.get()); // stops at once: it waits for the server's answer, which never comes in
    char* data = nullptr;
    const long size = BIO_get_mem_data(outgoing, &data);
    return std::string(data, static_cast<std::size_t>(std::max(size, 0L)));
}

// A list of about 2.2 MB: 300 banks, each with four observation columns of 1800 hexadecimal digits. The
// digits come from random bytes, so even the gzip answer stays large (about half of the plain one).
void make_bank_database(const std::filesystem::path& file) {
    testing_files::make_database(file, R"sql(
CREATE TABLE "Bancos" ("IdBanco" int NOT NULL PRIMARY KEY, "NomeBanco" nvarchar(40), "Obs" nvarchar(2000),
  "Obs_Line2" nvarchar(2000), "Obs_Line3" nvarchar(2000), "Obs_Line4" nvarchar(2000));
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 300)
INSERT INTO "Bancos" SELECT k, 'Banco ' || k, hex(randomblob(900)), hex(randomblob(900)),
  hex(randomblob(900)), hex(randomblob(900)) FROM n;
)sql");
}

// The built program in a folder of its own with its settings file, serving until the object goes.
class ServiceProcess {
public:
    explicit ServiceProcess(const std::string& settings) {
        const auto program = dir_ / "WinZorvelAPI";
        std::filesystem::copy_file(ZORVEL_BINARY, program);
        testing_files::write_file(dir_ / "WinZorvelAPI.ini", settings);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::string argv0 = program.string();
        char* argv[] = {argv0.data(), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + program.string());
    }
    // SIGTERM, and a bounded wait for the clean stop; SIGKILL past it.
    ~ServiceProcess() {
        if (exited_) return;
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + 15s;
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string err() const { return read_file(dir_ / "stderr"); }
    bool running() {
        if (!exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

    // Waits (bounded) until `port` takes connections; false when the program ended or the time ran out.
    bool wait_for_port(unsigned short port) {
        const auto deadline = Clock::now() + 10s;
        while (running() && Clock::now() < deadline) {
            const int fd = connect_loopback(port);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    testing_files::TempFolder dir_;
    pid_t pid_ = 0;
    bool exited_ = false;
};

// One program for the suite, on HTTP and HTTPS, with the idle figure taken after one whole list answer
// and one TLS exchange, so that what a first request sets up once is not counted as kept.
class Served {
public:
    Served() {
        make_bank_database(data_ / "erp.db");
        // A port can still be taken between asking and binding: the start is tried again on other ports.
        for (int attempt = 0;; ++attempt) {
            http_port_ = free_port();
            do
                https_port_ = free_port();
            while (https_port_ == http_port_);
            process_.emplace(default_settings() + "Driver=SQLite\nDataBase=" + (data_ / "erp.db").string() +
                             "\nHttpPort=" + std::to_string(http_port_) + "\n" +
                             certificates_.https_settings(std::to_string(https_port_)));
            if (process_->wait_for_port(http_port_) && process_->wait_for_port(https_port_)) break;
            if (attempt == 2 || process_->err().find("Address already in use") == std::string::npos)
                throw std::runtime_error("the program did not start: " + process_->err());
        }
        const auto list = Client(http_port_).send(request("GET", "/bancos", auth_header()));
        if (list.status != 200 || list.body.size() < 2'000'000)
            throw std::runtime_error("the list answered " + std::to_string(list.status) + " with " +
                                     std::to_string(list.body.size()) + " bytes");
        testing_tls::TlsClient(https_port_).send(request("GET", "/ping", auth_header()));
        // The answer's memory is given back a moment after it is written: idle is the figure once it has
        // held still for a second (polled every 100 ms, for at most 3 s).
        idle_mb_ = rss_mb(pid());
        auto still_since = Clock::now();
        const auto deadline = still_since + 3s;
        while (Clock::now() - still_since < 1s && Clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            const double now = rss_mb(pid());
            if (now != idle_mb_) still_since = Clock::now();
            idle_mb_ = now;
        }
    }
    pid_t pid() const { return process_->pid(); }
    ServiceProcess& process() { return *process_; }
    unsigned short http_port() const { return http_port_; }
    unsigned short https_port() const { return https_port_; }
    double idle_mb() const { return idle_mb_; }

private:
    testing_files::TempFolder data_;
    testing_tls::TestCertificates certificates_;
    unsigned short http_port_ = 0;
    unsigned short https_port_ = 0;
    std::optional<ServiceProcess> process_;
    double idle_mb_ = 0;
};

struct Burst {
    const char* name; // as the test is named
    const char* label;
    bool tls;
    const char* extra_headers;
};

void PrintTo(const Burst& burst, std::ostream* out) {
    *out << burst.label;
}

class MemoryAfterBursts : public testing::TestWithParam<Burst> {
protected:
    static void SetUpTestSuite() {
        if (kSanitized) return;
        // Every burst holds kClients sockets at once in this process.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2 * kClients) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * kClients);
            setrlimit(RLIMIT_NOFILE, &files);
        }
        try {
            served_ = std::make_unique<Served>();
        } catch (const std::exception& e) {
            setup_failure_ = e.what();
        }
    }
    static void TearDownTestSuite() { served_.reset(); }

    void SetUp() override {
        if (kSanitized) GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory its own way";
        ASSERT_NE(served_, nullptr) << setup_failure_;
    }

    pid_t pid() const { return served_->pid(); }

    // Opens kClients connections to `port` (bounded in time), then sends `first_bytes` on each: the load
    // starts once every client is in, so the server's work does not slow the connecting down.
    // `receive_buffer` as connect_loopback takes it. The bound is generous: on a machine busy with other
    // builds the server takes 300 connections slowly.
    void open_clients(Connections& clients, unsigned short port, std::string_view first_bytes,
                      int receive_buffer, double& peak) const {
        const auto deadline = Clock::now() + 30s;
        for (int i = 0; i < kClients && Clock::now() < deadline; ++i) {
            while (accept_queue(port) >= 8 && Clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            const int fd = connect_loopback(port, receive_buffer);
            if (fd < 0) break;
            clients.add(fd);
        }
        ASSERT_EQ(clients.fds().size(), static_cast<std::size_t>(kClients)) << "not every client connected";
        for (const int fd : clients.fds()) {
            ASSERT_TRUE(send_all(fd, first_bytes));
            peak = std::max(peak, rss_mb(pid()));
        }
    }

    // Clients that send the list request and never read: the server builds each answer and holds what
    // their sockets do not take. Held until the bytes waiting at the clients stop growing (the server has
    // written what it can) and every client has some. `note` gets the statuses they were answered.
    void non_readers(Connections& clients, std::string_view ask, double& peak, std::string& note) const {
        open_clients(clients, served_->http_port(), ask, 4096, peak);
        if (HasFatalFailure()) return;
        long last = -1;
        auto still_since = Clock::now();
        const auto deadline = Clock::now() + 15s;
        while (Clock::now() < deadline) {
            peak = std::max(peak, rss_mb(pid()));
            long total = 0;
            int least = INT32_MAX;
            for (const int fd : clients.fds()) {
                const int bytes = queued(fd);
                total += bytes;
                least = std::min(least, bytes);
            }
            if (total != last) {
                last = total;
                still_since = Clock::now();
            } else if (least > 0 && Clock::now() - still_since >= 500ms) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        std::map<std::string, int> statuses;
        for (const int fd : clients.fds()) {
            char head[12] = {};
            const auto got = ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
            ++statuses[got == sizeof head ? std::string(head + 9, 3) : std::string("none")];
        }
        note = "answers";
        for (const auto& [status, count] : statuses)
            note += " " + status + " x" + std::to_string(count);
    }

    // Clients that send a ClientHello and go no further: the server answers each and keeps its handshake
    // state. Held until every client has the server's answer waiting.
    void stalled_handshakes(Connections& clients, double& peak, std::string& note) const {
        open_clients(clients, served_->https_port(), client_hello(), 0, peak);
        if (HasFatalFailure()) return;
        std::vector<pollfd> waiting;
        for (const int fd : clients.fds())
            waiting.push_back({fd, POLLIN, 0});
        const auto deadline = Clock::now() + 15s;
        while (!waiting.empty() && Clock::now() < deadline) {
            peak = std::max(peak, rss_mb(pid()));
            if (::poll(waiting.data(), waiting.size(), 100) < 0) break;
            std::erase_if(waiting, [](const pollfd& p) { return p.revents != 0; });
        }
        note = std::to_string(clients.fds().size() - waiting.size()) + " hellos answered";
    }

    // Closes `clients`, then polls (every 100 ms, for at most 6 s) until the resident memory is back
    // within the tolerance of idle; the figure last read.
    double close_and_watch(Connections& clients, double& seconds) const {
        clients.close_all();
        const auto closed = Clock::now();
        double after = rss_mb(pid());
        while (after > served_->idle_mb() + kToleranceMb && Clock::now() - closed < 6s) {
            std::this_thread::sleep_for(100ms);
            after = rss_mb(pid());
        }
        seconds = std::chrono::duration<double>(Clock::now() - closed).count();
        return after;
    }

    static inline std::unique_ptr<Served> served_;
    static inline std::string setup_failure_;
};

TEST_P(MemoryAfterBursts, ResidentMemoryReturnsNearIdle) {
    const Burst& burst = GetParam();
    const double idle = served_->idle_mb();
    double peak = rss_mb(pid());
    std::string note;
    Connections clients;
    if (burst.tls)
        stalled_handshakes(clients, peak, note);
    else
        non_readers(clients, request("GET", "/bancos", auth_header() + burst.extra_headers), peak, note);
    ASSERT_FALSE(HasFatalFailure());
    double seconds = 0;
    const double after = close_and_watch(clients, seconds);
    std::printf("[ %s ] %s; RSS idle %.1f MB, peak %.1f MB, %.1f s after the close %.1f MB\n", burst.label,
                note.c_str(), idle, peak, seconds, after);
    std::fflush(stdout);
    ASSERT_TRUE(served_->process().running()) << served_->process().err();
    ASSERT_GE(peak, idle + kMinimumGrowthMb) << "the burst did not make the service hold memory";
    EXPECT_LE(after, idle + kToleranceMb) << "memory kept after the burst ended";
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, MemoryAfterBursts,
    testing::Values(Burst{"NonReaders", "non-readers", false, ""},
                    Burst{"GzipNonReaders", "gzip non-readers", false, "Accept-Encoding: gzip\r\n"},
                    Burst{"StalledTlsHandshakes", "stalled TLS handshakes", true, ""}),
    [](const testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

} // namespace
