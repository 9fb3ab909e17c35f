// The HTTP server: listeners, one session per client connection, the concurrency gate and the worker pool.
//
// Sessions read one request at a time with a fresh parser (head and body limits, read time-outs), let the
// Front answer it (on a worker thread when it may wait), and write the answer with Content-Length and a
// Connection header. At most `max_in_flight` requests are processed at once; one more gets the front's
// busy answer at once without being processed. Start opens the listeners and returns; stop closes them and
// the idle connections, lets the requests in processing write their answers, then closes the rest. A
// listener serves plain HTTP or, given a TLS context, HTTPS; both kinds share the limits above, the answer
// budget, the access log and the graceful stop.
#pragma once

#include "http/front.h"
#include "http/metrics.h"
#include "http/pacing.h"
#include "http/tls.h"
#include "logging/logging.h"
#include "timing/clock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace http {

struct ServerOptions {
    std::size_t header_limit = 16 * 1024; // the request head: its line, header fields and the blank line
    std::size_t body_limit = 1024 * 1024;
    std::chrono::seconds read_timeout{30};          // a started request must arrive within this time
    std::chrono::seconds idle_timeout{60};          // a kept-alive connection with no new request is closed
    std::chrono::seconds write_timeout{30};         // a client that does not take its answer is dropped
    std::chrono::milliseconds drain_timeout{10000}; // a stop waits this long for answers in processing
    int max_in_flight = 32;
    // Bytes of answers waiting to be written (to clients that read slowly or not at all) beyond which a
    // request that would wait on the database gets the busy answer instead.
    std::size_t answer_budget = 256 * 1024 * 1024;
    // How long a handler that rarely waits (Blocking::rarely) may run on an I/O thread before it declines
    // and runs on the worker pool instead; zero sends such handlers to the pool at once.
    std::chrono::microseconds inline_budget{1000};
    int worker_threads = 32;
    // Logins that need the slow password hash and may wait for the one thread that computes it; more are
    // answered 503 at once (login_lane.h).
    std::size_t login_checks_waiting = 4;
    int io_threads = 0; // 0: one per core, at least two
    int backlog = 15;
    // What the time limits, the inline deadline and the access log's durations go by.
    std::shared_ptr<timing::Clock> clock = timing::steady_clock();
    // Where answers and TLS handshakes are counted; none when null. Its routes are the front's router's.
    std::shared_ptr<Metrics> metrics;
    // Paces the requests of a peer before they are admitted: the login throttle, which slows addresses that
    // keep failing to log in (its failures are reported by the authentication step); none when null.
    std::shared_ptr<Pacing> pacing;
};

struct Listener {
    // "0.0.0.0" listens on every IPv4 address and, where the system has IPv6, on every IPv6 address too.
    std::string address;
    std::uint16_t port = 0; // 0 picks a free port
    // Set: the listener speaks HTTPS with this certificate; a plain-HTTP request there is refused.
    std::shared_ptr<TlsContext> tls;
};

class Server {
public:
    Server(const Front& front, const logging::Logger& log, ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the listeners and starts serving. Throws std::runtime_error with a readable message naming the
    // address and port when one cannot open; none is left open then.
    void start(const std::vector<Listener>& listeners);
    // One plain-HTTP listener.
    void start(const std::string& address, std::uint16_t port);
    // The port actually bound by the listener at that place in start's list (useful with port 0).
    std::uint16_t port(std::size_t listener = 0) const;
    // The addresses that listener serves, as a log line names them: "0.0.0.0:8082 and [::]:8082" for every
    // address of both families, "0.0.0.0:8082" where the system has no IPv6.
    std::string bound(std::size_t listener = 0) const;
    // Stops serving gracefully: closes the listener and the idle connections at once, lets the requests in
    // processing finish and write their answers (with "Connection: close") for up to drain_timeout, then
    // closes whatever is left. Logs how many were answered and how many cut.
    void stop();

    struct Impl; // shared with the sessions in server.cpp

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace http
