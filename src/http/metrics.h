// The HTTP layer's counters for GET /metrics, and the writer of Prometheus's text format (version 0.0.4).
//
// Every answer the server writes is counted once, as its write starts, on the connection's I/O thread:
// by route (the router's path pattern, such as "/bancos/:id", never the request's own target) and status,
// its body bytes, and its time from the request read to the answer handed to the write, in a histogram. The
// counters are relaxed atomics in tables sized when the routes are known (set_routes, before the server
// starts), so counting takes no lock and allocates nothing. TLS handshakes are counted by the TLS session,
// failed logins by the authentication step. The answer budget in use is read from the server's dispatcher
// when the counters are written.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

class Dispatcher;

// Writes metric families in Prometheus's text exposition format into `out`.
class Exposition {
public:
    using Label = std::pair<std::string_view, std::string_view>;

    explicit Exposition(std::string& out) : out_(out) {}
    // The family's HELP and TYPE lines ("counter", "gauge", "histogram"); its samples follow.
    void family(std::string_view name, std::string_view help, std::string_view type);
    void sample(std::string_view name, std::initializer_list<Label> labels, std::uint64_t value);
    void sample(std::string_view name, std::initializer_list<Label> labels, double value);
    // A family of one sample without labels.
    void single(std::string_view name, std::string_view help, std::string_view type, std::uint64_t value);

    // A label value as the format writes it between double quotes: backslash, double quote and line feed
    // escaped.
    static void append_label_value(std::string& out, std::string_view value);

private:
    void start_sample(std::string_view name, std::initializer_list<Label> labels);
    std::string& out_;
};

class Metrics {
public:
    // The latency histogram's upper bounds in seconds, as written in its "le" labels.
    static constexpr std::array<std::string_view, 14> kLatencyBounds = {
        "0.0005", "0.001", "0.0025", "0.005", "0.01", "0.025", "0.05",
        "0.1",    "0.25",  "0.5",    "1",     "2.5",  "5",     "10"};
    // The route label of an answer no route gave (no path matched, a request refused before routing).
    static constexpr std::string_view kUnmatchedRoute = "unmatched";

    Metrics();
    ~Metrics();
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // The router's path patterns (Router::paths), by the index Response::route holds. Called while no
    // server counts (the server calls it when created); other routes than before drop the counts.
    void set_routes(std::vector<std::string> routes);
    // While a server runs: its dispatcher, whose in-flight count and answer bytes are written; null after.
    void watch(const Dispatcher* dispatcher) { dispatcher_.store(dispatcher); }

    // An answer is being written: route index (-1 for none), status, body bytes, and the time since its
    // request was read.
    void answered(int route, int status, std::size_t bytes, std::chrono::nanoseconds took) noexcept;
    void tls_handshake(bool completed) noexcept {
        (completed ? tls_handshakes_ : tls_handshake_failures_).fetch_add(1, std::memory_order_relaxed);
    }
    void failed_login() noexcept { failed_logins_.fetch_add(1, std::memory_order_relaxed); }
    // A login that needed the slow hash found the login lane's queue full (503).
    void login_turned_away() noexcept { logins_turned_away_.fetch_add(1, std::memory_order_relaxed); }

    // Every family above, in the exposition format.
    void write(Exposition& out) const;

private:
    static constexpr int kFirstStatus = 100;
    static constexpr int kStatuses = 500; // 100 to 599
    using StatusCounts = std::array<std::atomic<std::uint64_t>, kStatuses>;

    std::vector<std::string> routes_;
    std::unique_ptr<StatusCounts[]> requests_; // routes_.size() + 1 rows; the last is kUnmatchedRoute
    std::array<std::atomic<std::uint64_t>, kLatencyBounds.size() + 1> latency_{}; // per bucket, not summed
    std::atomic<std::uint64_t> latency_nanoseconds_{0};
    std::atomic<std::uint64_t> answer_bytes_{0};
    std::atomic<std::uint64_t> tls_handshakes_{0};
    std::atomic<std::uint64_t> tls_handshake_failures_{0};
    std::atomic<std::uint64_t> failed_logins_{0};
    std::atomic<std::uint64_t> logins_turned_away_{0};
    std::atomic<const Dispatcher*> dispatcher_{nullptr};
};

} // namespace http
