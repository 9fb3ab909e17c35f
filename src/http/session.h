// Server internals shared by the plain-HTTP and the HTTPS sessions (server.cpp, tls_session.cpp): the
// server's state and the one session implementation, a template over the stream it reads and writes.
//
// A session reads one request at a time with a fresh parser, passes the concurrency gate and the answer
// budget, lets the Front answer (on the worker pool when it may wait), writes the answer and logs it, and
// takes part in a graceful stop. All of that is the same for both transports; what differs (how a
// connection begins and how it ends) is in Transport<Stream>:
// Transport<beast::tcp_stream> below, the TLS one in tls_session.cpp.
#pragma once

#include "http/server.h"
#include "http/slow_targets.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

// What a stop asks of a session.
struct SessionControl {
    virtual ~SessionControl() = default;
    virtual void shut_down() = 0;
    // On the session's own thread: ends the connection when its time limit has passed.
    virtual void expire_if_due(std::chrono::steady_clock::time_point now) = 0;
};

struct Server::Impl {
    const Front& front;
    const logging::Logger& log;
    ServerOptions options;
    // One io_context per I/O thread, each run by its thread alone: a connection lives on one of them, so
    // its handlers never run concurrently and need no strand. Listeners are on the first.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::size_t next_context = 0; // where the next accepted connection goes (used on the first context)
    // A connection's time limits (idle, reading a request, writing an answer) are kept as a deadline in the
    // session, checked by a sweep on each I/O thread a few times per shortest limit: a request then arms
    // and cancels no timer of its own. One sweep per context, over the sessions living there.
    struct Sweep {
        explicit Sweep(net::io_context& context) : timer(context) {}
        net::steady_timer timer;
        std::vector<std::weak_ptr<SessionControl>> sessions; // used on the context's thread only
    };
    std::vector<std::unique_ptr<Sweep>> sweeps;
    std::chrono::steady_clock::duration sweep_period;

    void sweep(std::size_t index) {
        auto& sweep = *sweeps[index];
        sweep.timer.expires_after(sweep_period);
        sweep.timer.async_wait([this, index, &sweep](boost::system::error_code ec) {
            if (ec) return;
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(sweep.sessions, [now](const std::weak_ptr<SessionControl>& weak) {
                const auto session = weak.lock();
                if (session) session->expire_if_due(now);
                return !session;
            });
            this->sweep(index);
        });
    }
    net::thread_pool pool;
    struct Acceptor {
        std::unique_ptr<tcp::acceptor> acceptor;
        std::shared_ptr<TlsContext> tls; // null: plain HTTP
    };
    std::vector<Acceptor> acceptors;
    std::vector<std::uint16_t> ports; // per listener, in the order given to start
    std::vector<std::string> bound;   // per listener: the addresses it serves, for the log
    std::vector<std::thread> threads;
    // Keeps the I/O threads running while nothing waits on a socket: during a stop, answers still come
    // back from the worker pool after the listeners and idle connections are gone.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
    std::atomic<int> in_flight{0};
    // Requests admitted whose answer is not written yet; a stop waits for them.
    std::atomic<int> unanswered{0};
    std::atomic<bool> stopping{false};
    // Requests whose handler was still running when the stop began, and whose answer was written since.
    std::atomic<int> answered_in_stop{0};
    // Bytes of answers handed to sessions and not yet written; bounded by options.answer_budget.
    std::atomic<std::size_t> answer_bytes{0};
    // Bytes released since memory was last given back to the system.
    std::atomic<std::size_t> released_bytes{0};

    void release_answer(std::size_t bytes) {
        answer_bytes.fetch_sub(bytes);
        note_released(bytes);
    }
    // A connection ended: what it held (its buffers; over TLS also the library's state, tens of kilobytes,
    // which a burst of handshakes multiplies) is freed, and given back to the system as answers' memory
    // is. Not once the stop began: the timer may be gone.
    void release_connection(std::size_t bytes) {
        if (!stopping.load(std::memory_order_relaxed)) note_released(bytes);
    }
    void note_released(std::size_t bytes) {
        released_bytes.fetch_add(bytes, std::memory_order_relaxed);
        if (!trim_pending.load(std::memory_order_relaxed) && !trim_pending.exchange(true)) tidy_later();
    }
    // A second after answers were released: kept bodies are freed once no answer took one for a second
    // (until then this comes back every second), and freed memory goes back to the system when enough
    // was freed. Freed answers stay in the allocator's arenas meanwhile, where the next ones reuse them
    // without faulting pages in again: memory is given back at most once a second under load, and within
    // a second or two of a burst's end.
    void tidy_later() {
        trim_timer->expires_after(std::chrono::seconds(1));
        trim_timer->async_wait([this](boost::system::error_code ec) {
            if (ec) return trim_pending.store(false);
            const auto kept = body_buffers.release_if_idle();
            [[maybe_unused]] const bool worth =
                released_bytes.exchange(0) >= kTrimAfter || kept == BodyBuffers::Idle::freed;
#ifdef __GLIBC__
            if (worth) malloc_trim(0);
#endif
            if (kept == BodyBuffers::Idle::in_use) return tidy_later();
            trim_pending.store(false);
        });
    }
    static constexpr std::size_t kTrimAfter = 256 * 1024;
    BodyBuffers body_buffers;
    // A response to fill, whose large body may be one kept from earlier answers.
    Response new_response() {
        Response response;
        response.buffers = &body_buffers;
        return response;
    }
    SlowTargets slow_targets;
    std::atomic<bool> trim_pending{false};
    // Every open session, so that a stop can close the idle ones and let the busy ones finish.
    std::mutex sessions_mutex;
    std::vector<std::weak_ptr<SessionControl>> sessions;
    std::size_t prune_at = 64;

    void add_session(const std::shared_ptr<SessionControl>& session) {
        const std::lock_guard lock(sessions_mutex);
        if (sessions.size() >= prune_at) {
            std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
            prune_at = std::max<std::size_t>(64, sessions.size() * 2);
        }
        sessions.push_back(session);
    }
    bool running = false;

    Impl(const Front& f, const logging::Logger& l, ServerOptions o)
        : front(f), log(l), options(o), contexts(make_contexts(o)),
          sweep_period(std::clamp<std::chrono::steady_clock::duration>(
              std::min({o.idle_timeout, o.read_timeout, o.write_timeout}) / 4, std::chrono::milliseconds(50),
              std::chrono::seconds(1))),
          pool(static_cast<std::size_t>(std::max(1, o.worker_threads))),
          trim_timer(std::in_place, *contexts.front()) {
        for (const auto& context : contexts)
            sweeps.push_back(std::make_unique<Sweep>(*context));
#ifdef __GLIBC__
        // Answers of a few megabytes come from the arenas rather than from a fresh mapping each (whose
        // pages fault in, zeroed, on every answer); freed memory is returned by the trim above, which
        // reaches every free page but an arena's top, so tops are kept small, and arenas few: a thread
        // arena's top is only trimmed when it outgrows the threshold.
        static std::once_flag tuned;
        std::call_once(tuned, [] {
            mallopt(M_ARENA_MAX, 4);
            mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
            mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
        });
#endif
    }
    // Destroyed before the io_context it waits in.
    std::optional<net::steady_timer> trim_timer;

    static std::vector<std::unique_ptr<net::io_context>> make_contexts(const ServerOptions& o) {
        const int count = o.io_threads > 0
                              ? o.io_threads
                              : std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
        std::vector<std::unique_ptr<net::io_context>> made;
        for (int i = 0; i < count; ++i)
            made.push_back(std::make_unique<net::io_context>(1));
        return made;
    }

    void open_acceptor(const tcp::endpoint& endpoint, bool dual_stack,
                       const std::shared_ptr<TlsContext>& tls);
    void accept(Acceptor& acceptor);
};

// Starts an HTTPS session on an accepted connection (tls_session.cpp); `context` is the index of the
// io_context the socket belongs to.
void start_tls_session(tcp::socket&& socket, Server::Impl& server, std::size_t context, TlsContext& tls);

template <typename Stream> struct Transport;

template <typename Stream>
class Session final : public SessionControl, public std::enable_shared_from_this<Session<Stream>> {
public:
    // `context`: the index of the io_context the socket belongs to.
    template <typename... StreamArgs>
    Session(Server::Impl& server, std::size_t context, tcp::socket&& socket, StreamArgs&&... stream_args)
        : stream_(std::move(socket), std::forward<StreamArgs>(stream_args)...), server_(server),
          context_(context) {
        beast::error_code ec;
        const auto peer = lowest().socket().remote_endpoint(ec);
        if (!ec) {
            const auto address = peer.address();
            client_ = address.is_v6() && address.to_v6().is_v4_mapped()
                          ? net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string()
                          : address.to_string();
        }
    }

    ~Session() override { server_.release_connection(Transport<Stream>::kHeldBytes + buffer_.capacity()); }

    void run() {
        net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            self->server_.sweeps[self->context_]->sessions.push_back(self);
            Transport<Stream>::open(*self);
        });
    }

    void expire_if_due(std::chrono::steady_clock::time_point now) override {
        if (deadline_ > now) return;
        deadline_ = kNoDeadline;
        drop();
    }
    // The connection is dropped unless what it waits for now happens within `limit`.
    void limit(std::chrono::steady_clock::duration limit) {
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    void unlimit() { deadline_ = kNoDeadline; }

    // The service stops: an idle connection closes now; one whose request is in processing writes its
    // answer (with "Connection: close") and closes then.
    void shut_down() override {
        net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            if (!self->answering_) self->close();
        });
    }

    // For the transport.
    Stream& stream() { return stream_; }
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }
    beast::flat_buffer& buffer() { return buffer_; }
    Server::Impl& server() { return server_; }
    const std::string& client() const { return client_; }
    bool closing() const { return closing_; }

    // Waits, up to the idle time-out, for the next request; bytes already buffered (a pipelined request)
    // are read at once.
    void await_request() {
        if (server_.stopping) return close();
        if (buffer_.size() > 0) return read_request();
        await_input();
    }

    // Reads the next request's first bytes into the buffer, waiting up to the idle time-out. Reading is
    // how a request that TLS already holds (read along with the last one) is found at all. Over plain TCP
    // it is also the cheapest wait: the read is queued until the socket has data and then done by the
    // reactor, where waiting for readability re-arms the socket's registration with the system each time.
    void await_input() {
        limit(server_.options.idle_timeout);
        stream_.async_read_some(buffer_.prepare(kFirstRead),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                    self->unlimit();
                                    if (self->closing_) return;
                                    if (ec) return self->drop();
                                    self->buffer_.commit(bytes);
                                    self->read_request();
                                });
    }

    void read_request() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.options.header_limit));
        parser_->body_limit(server_.options.body_limit);
        limit(server_.options.read_timeout);
        bhttp::async_read(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    // Ends the connection in order: for TLS with a closing message first.
    void close() {
        if (std::exchange(closing_, true)) return;
        Transport<Stream>::close(*this);
    }
    // Ends the connection at once (it failed, or the client went away).
    void drop() {
        closing_ = true;
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().socket().close(ignored);
    }

private:
    void on_read(beast::error_code ec) {
        unlimit();
        if (ec == bhttp::error::header_limit) return write(Front::rejection(431), false, false);
        if (ec == bhttp::error::body_limit) return write(Front::rejection(413), false, false);
        if (ec) {
            // A malformed request gets an answer; a vanished or too slow client does not.
            const bool malformed =
                ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
            if (malformed) return write(Front::rejection(400), false, false);
            return drop();
        }

        if (const int refusal = Front::framing_refusal(parser_->get(), parser_->chunked()))
            return write(Front::rejection(refusal), false, false);
        const bool keep_alive = parser_->get().keep_alive();
        Request request = Front::request_from(parser_->release());
        parser_.reset();
        const bool head = request.method() == "HEAD";
        if (server_.log.enabled(logging::Level::info)) {
            access_.assign(request.method()).append(" ").append(Front::loggable_target(request.target()));
            started_ = std::chrono::steady_clock::now();
        }

        answering_ = true;
        handled_in_stop_ = false;
        server_.unanswered.fetch_add(1);
        if (server_.in_flight.fetch_add(1) >= server_.options.max_in_flight) {
            server_.in_flight.fetch_sub(1);
            return write(Front::busy(), keep_alive, head);
        }
        const Blocking blocking = server_.front.blocking(request);
        if (blocking != Blocking::no && server_.answer_bytes.load() > server_.options.answer_budget) {
            // Too much is already waiting for slow clients: take no new work that may produce more.
            server_.in_flight.fetch_sub(1);
            return write(Front::busy(), keep_alive, head);
        }
        if (blocking == Blocking::no) {
            // Answered right here on the connection's thread: nothing in it waits.
            Response response = server_.new_response();
            server_.front.handle(request, response);
            handled();
            return write(std::move(response), keep_alive, head);
        }
        if (blocking == Blocking::rarely && server_.options.inline_budget.count() > 0) {
            // Tried here first, under a deadline: a quick answer spares the hand-over to a worker and
            // back, which costs more than a small list itself. A target that overran lately goes
            // straight to the pool.
            const auto now = std::chrono::steady_clock::now();
            if (!server_.slow_targets.remembered(request.target(), now)) {
                Response response = server_.new_response();
                response.deadline = now + server_.options.inline_budget;
                server_.front.handle(request, response);
                if (response.declined == Response::Decline::no) {
                    server_.slow_targets.forget(request.target());
                    handled();
                    return write(std::move(response), keep_alive, head);
                }
                if (response.declined == Response::Decline::too_slow)
                    server_.slow_targets.remember(request.target(), now);
            }
        }
        net::post(server_.pool, [self = this->shared_from_this(), request = std::move(request), keep_alive,
                                 head]() mutable {
            Response response = self->server_.new_response();
            self->server_.front.handle(request, response);
            self->handled();
            net::post(self->stream_.get_executor(),
                      [self, response = std::move(response), keep_alive, head]() mutable {
                          self->write(std::move(response), keep_alive, head);
                      });
        });
    }

    // The request's handler is done. One that finishes after the stop began was in processing when it
    // began: its answer counts among those the stop waited for.
    void handled() {
        server_.in_flight.fetch_sub(1);
        handled_in_stop_ = server_.stopping.load();
    }

    // Writes the answer: the status line and headers, made here, then the body, in one gathering write
    // (the body is not copied). The headers come in a fixed order: Connection, Content-Type, the steps'
    // headers as they added them, Content-Length (absent on a 204).
    void write(Response&& response, bool keep_alive, bool head) {
        keep_alive = Front::keeps_alive(response, keep_alive) && !server_.stopping;
        auto& h = head_;
        h.assign("HTTP/1.1 ");
        append_number(h, response.status);
        h += ' ';
        h += bhttp::obsolete_reason(static_cast<bhttp::status>(response.status));
        h += keep_alive ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n";
        if (!response.content_type().empty())
            h.append("Content-Type: ").append(response.content_type()).append("\r\n");
        for (const auto& [name, value] : response.headers)
            h.append(name).append(": ").append(value).append("\r\n");
        if (response.status != 204) {
            h += "Content-Length: ";
            append_number(h, response.body().size());
            h += "\r\n";
            if (!head) body_ = response.take_body();
        }
        h += "\r\n";
        close_after_write_ = !keep_alive;
        status_ = response.status;
        held_bytes_ = body_.size();
        server_.answer_bytes.fetch_add(held_bytes_);
        limit(server_.options.write_timeout);
        const std::array<net::const_buffer, 2> answer{net::buffer(head_), net::buffer(body_)};
        net::async_write(stream_, answer,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->unlimit();
                             // The answer's memory goes now (or is kept for the next large answer), not
                             // when the next request (if any) comes.
                             self->server_.body_buffers.give_back(std::move(self->body_));
                             self->log_access(ec);
                             self->server_.release_answer(std::exchange(self->held_bytes_, 0));
                             if (self->answering_) {
                                 self->answering_ = false;
                                 if (self->handled_in_stop_ && !ec)
                                     self->server_.answered_in_stop.fetch_add(1);
                                 self->server_.unanswered.fetch_sub(1);
                             }
                             if (ec) return self->drop();
                             if (self->close_after_write_) return self->close();
                             self->await_request();
                         });
    }

    // One line per answered request: client, method, target (credentials masked), status, body bytes, time
    // in milliseconds to a tenth. Built in a buffer the session keeps, as this runs for every request.
    void log_access(beast::error_code ec) {
        if (access_.empty()) return;
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_)
                .count();
        const auto tenths = (micros + 50) / 100;
        auto& line = access_line_;
        line.assign(client_).append(" \"").append(access_).append("\" ");
        append_number(line, status_);
        line += ' ';
        append_number(line, held_bytes_);
        line += ' ';
        append_number(line, tenths / 10);
        line += '.';
        line += static_cast<char>('0' + tenths % 10);
        line += " ms";
        if (ec) line += " (not delivered)";
        server_.log.info(line);
        access_.clear();
    }
    template <typename Number> static void append_number(std::string& out, Number number) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }

    // The first read of a request; the parser reads the rest. Most requests fit.
    static constexpr std::size_t kFirstRead = 1024;

    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string head_; // the answer's status line and headers
    std::string body_; // the answer's body, while it is written
    bool close_after_write_ = false;
    bool answering_ = false;       // a request was admitted and its answer is not written yet
    bool handled_in_stop_ = false; // its handler finished after the stop began
    bool closing_ = false;         // the connection is being ended; nothing more is read
    std::size_t held_bytes_ = 0;   // the body being written, counted in the server's answer bytes
    std::string client_ = "-";     // the peer's address
    std::string access_;           // "METHOD target" of the request being answered, when access is logged
    std::string access_line_;      // the access log line, built here
    std::chrono::steady_clock::time_point started_;
    int status_ = 0;
    Server::Impl& server_;
    std::size_t context_; // the index of the io_context the session lives on
    static constexpr auto kNoDeadline = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point deadline_ = kNoDeadline;
};

// Plain HTTP: the connection serves at once, the socket is all the stream holds, and it ends with the
// socket.
template <> struct Transport<beast::tcp_stream> {
    static constexpr std::size_t kHeldBytes = 0; // beyond the session's buffers
    static void open(Session<beast::tcp_stream>& session) { session.await_request(); }
    static void close(Session<beast::tcp_stream>& session) { session.drop(); }
};

} // namespace http
