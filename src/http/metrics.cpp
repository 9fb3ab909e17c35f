// The HTTP layer's counters and the exposition format's writer; see metrics.h.
#include "http/metrics.h"

#include "http/dispatcher.h"

#include <algorithm>
#include <charconv>

namespace http {
namespace {

// kLatencyBounds in nanoseconds, bucket by bucket.
constexpr std::array<std::int64_t, Metrics::kLatencyBounds.size()> kBoundNanoseconds = {
    500'000,     1'000'000,   2'500'000,   5'000'000,     10'000'000,    25'000'000,    50'000'000,
    100'000'000, 250'000'000, 500'000'000, 1'000'000'000, 2'500'000'000, 5'000'000'000, 10'000'000'000};

// Appends decimal digits without a terminator: to_chars returns the end of what it wrote, and the
// range up to there is appended. A 64-bit value has at most 20 digits, so 24 characters hold any
// of them.
void append_number(std::string& out, std::uint64_t number) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

} // namespace

// Help text stands unquoted on its line, so only backslash and line feed are escaped here; a
// double quote passes as it is, unlike in append_label_value. Name and type are written unescaped.
void Exposition::family(std::string_view name, std::string_view help, std::string_view type) {
    out_.append("# HELP ").append(name).append(" ");
    for (const char c : help) {
        if (c == '\\')
            out_ += "\\\\";
        else if (c == '\n')
            out_ += "\\n";
        else
            out_ += c;
    }
    out_.append("\n# TYPE ").append(name).append(" ").append(type).append("\n");
}

void Exposition::append_label_value(std::string& out, std::string_view value) {
    for (const char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

// Writes a sample up to the blank before its value, such as `name{route="/a",status="200"} `;
// without labels the braces are left out too.
void Exposition::start_sample(std::string_view name, std::initializer_list<Label> labels) {
    out_.append(name);
    if (labels.size() != 0) {
        // The first label is preceded by the opening brace and later ones by a comma, which works
        // only because the list is known not to be empty.
        char separator = '{';
        for (const auto& [label, value] : labels) {
            out_ += separator;
            out_.append(label).append("=\"");
            append_label_value(out_, value);
            out_ += '"';
            separator = ',';
        }
        out_ += '}';
    }
    out_ += ' ';
}

void Exposition::sample(std::string_view name, std::initializer_list<Label> labels, std::uint64_t value) {
    start_sample(name, labels);
    append_number(out_, value);
    out_ += '\n';
}

// to_chars gives the shortest text that reads back as the same double, whatever the locale; 32
// characters are enough for any double.
void Exposition::sample(std::string_view name, std::initializer_list<Label> labels, double value) {
    start_sample(name, labels);
    char digits[32];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    out_ += '\n';
}

void Exposition::single(std::string_view name, std::string_view help, std::string_view type,
                        std::uint64_t value) {
    family(name, help, type);
    sample(name, {}, value);
}

// Allocates the table with its single unmatched row, so that answered() and write() can index it
// before any routes are given.
Metrics::Metrics() {
    set_routes({});
}

Metrics::~Metrics() = default;

void Metrics::set_routes(std::vector<std::string> routes) {
    // The null test matters in the constructor: there both lists are empty and equal, and without
    // it the table would never be allocated.
    if (requests_ && routes == routes_) return; // the same server again: the counts go on
    routes_ = std::move(routes);
    // make_unique zeroes the new counters. Only this table is replaced; the histogram, byte, TLS
    // and login counters carry on.
    requests_ = std::make_unique<StatusCounts[]>(routes_.size() + 1);
}

void Metrics::answered(int route, int status, std::size_t bytes, std::chrono::nanoseconds took) noexcept {
    // With three routes, indexes 0 to 2 keep their own row, while -1 or anything from 3 up lands
    // in row 3, the unmatched one.
    const auto row = route >= 0 && static_cast<std::size_t>(route) < routes_.size()
                         ? static_cast<std::size_t>(route)
                         : routes_.size();
    // A status outside 100 to 599 has no column and is skipped here, yet its bytes and time below
    // still count.
    if (status >= kFirstStatus && status < kFirstStatus + kStatuses)
        requests_[row][static_cast<std::size_t>(status - kFirstStatus)].fetch_add(1,
                                                                                  std::memory_order_relaxed);
    answer_bytes_.fetch_add(bytes, std::memory_order_relaxed);
    // A negative duration would turn into a huge number in the unsigned sum below.
    const auto nanoseconds = std::max<std::int64_t>(took.count(), 0);
    std::size_t bucket = 0;
    // Bounds are inclusive: 500,000 ns stays in bucket 0, 3 ms goes to bucket 3 (up to 5 ms), and
    // anything over 10 s ends in the extra last bucket.
    while (bucket < kBoundNanoseconds.size() && nanoseconds > kBoundNanoseconds[bucket])
        ++bucket;
    latency_[bucket].fetch_add(1, std::memory_order_relaxed);
    latency_nanoseconds_.fetch_add(static_cast<std::uint64_t>(nanoseconds), std::memory_order_relaxed);
}

// Counters are read one by one while others may be adding to them, so the figures need not all
// belong to the same instant.
void Metrics::write(Exposition& out) const {
    out.family("zorvel_http_requests_total", "Answers written, by route pattern and status.", "counter");
    char status_text[4] = {};
    for (std::size_t row = 0; row <= routes_.size(); ++row) {
        const std::string_view route =
            row < routes_.size() ? std::string_view(routes_[row]) : kUnmatchedRoute;
        for (int index = 0; index < kStatuses; ++index) {
            const auto count =
                requests_[row][static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
            // Combinations never answered are left out, which spares up to 500 lines for each
            // route.
            if (count == 0) continue;
            std::to_chars(status_text, status_text + 3, index + kFirstStatus);
            out.sample("zorvel_http_requests_total", {{"route", route}, {"status", {status_text, 3}}}, count);
        }
    }

    out.family("zorvel_http_request_duration_seconds",
               "Time from a request read to its answer written, in seconds.", "histogram");
    // The format wants each bucket to include the smaller ones, while latency_ keeps them apart:
    // stored counts 2, 1, 0 are written as 2, 3, 3.
    std::uint64_t cumulative = 0;
    for (std::size_t bucket = 0; bucket < kLatencyBounds.size(); ++bucket) {
        cumulative += latency_[bucket].load(std::memory_order_relaxed);
        out.sample("zorvel_http_request_duration_seconds_bucket", {{"le", kLatencyBounds[bucket]}},
                   cumulative);
    }
    cumulative += latency_.back().load(std::memory_order_relaxed);
    out.sample("zorvel_http_request_duration_seconds_bucket", {{"le", "+Inf"}}, cumulative);
    out.sample("zorvel_http_request_duration_seconds_sum", {},
               static_cast<double>(latency_nanoseconds_.load(std::memory_order_relaxed)) / 1e9);
    // Reuses the sum behind the +Inf bucket, so the two agree even when answers are counted
    // meanwhile.
    out.sample("zorvel_http_request_duration_seconds_count", {}, cumulative);

    out.single("zorvel_http_response_body_bytes_total", "Bytes of answer bodies written.", "counter",
               answer_bytes_.load(std::memory_order_relaxed));

    // Loaded once, so the test and the reads below use the same pointer; while it is null these
    // three gauges are absent instead of zero.
    if (const Dispatcher* dispatcher = dispatcher_.load()) {
        out.single("zorvel_http_requests_in_flight", "Requests admitted and not yet handled.", "gauge",
                   static_cast<std::uint64_t>(std::max(dispatcher->in_flight(), 0)));
        out.single("zorvel_http_answer_budget_used_bytes",
                   "Bytes of answers handed to connections and not yet written.", "gauge",
                   dispatcher->answer_bytes());
        out.single("zorvel_http_answer_budget_bytes",
                   "Answer bytes beyond which a request that may wait on the database is refused as busy.",
                   "gauge", dispatcher->answer_budget());
    }

    out.single("zorvel_tls_handshakes_total", "TLS handshakes completed.", "counter",
               tls_handshakes_.load(std::memory_order_relaxed));
    out.single("zorvel_tls_handshake_failures_total", "TLS handshakes that failed or timed out.", "counter",
               tls_handshake_failures_.load(std::memory_order_relaxed));
    out.single("zorvel_auth_failures_total", "Requests refused by authentication (401).", "counter",
               failed_logins_.load(std::memory_order_relaxed));
    out.single(
        "zorvel_auth_logins_turned_away_total",
        "Logins needing the slow password hash answered 503 because the queue waiting for it was full.",
        "counter", logins_turned_away_.load(std::memory_order_relaxed));
}

} // namespace http
