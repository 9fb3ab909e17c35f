// Listener, sessions, concurrency gate and worker pool over Boost.Beast; see server.h.
//
// I/O runs on a few threads of one io_context, each connection on a strand of its own. A request, once
// read, is handed to the worker pool, because handlers may wait on a database; the answer comes back to
// the connection's strand to be written. Nothing but the in-flight count is shared between connections.
#include "http/server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

// What a stop asks of a session.
struct SessionControl {
    virtual ~SessionControl() = default;
    virtual void shut_down() = 0;
};

struct Server::Impl {
    const Front& front;
    const logging::Logger& log;
    ServerOptions options;
    std::unique_ptr<net::io_context> ioc;
    net::thread_pool pool;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::thread> threads;
    // Keeps the I/O threads running while nothing waits on a socket: during a stop, answers still come
    // back from the worker pool after the listeners and idle connections are gone.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::atomic<int> in_flight{0};
    // Requests admitted whose answer is not written yet; a stop waits for them.
    std::atomic<int> unanswered{0};
    std::atomic<bool> stopping{false};
    // Bytes of answers handed to sessions and not yet written; bounded by options.answer_budget.
    std::atomic<std::size_t> answer_bytes{0};
    // Bytes released since memory was last given back to the system.
    std::atomic<std::size_t> released_bytes{0};

    void release_answer(std::size_t bytes) {
        answer_bytes.fetch_sub(bytes);
#ifdef __GLIBC__
        // Freed answers stay in the allocator's arenas, where the next ones reuse them without faulting
        // pages in again. Once enough was freed, the pages go back to the system a second later: at most
        // once a second under load, and within a second or so of a burst's end.
        if (released_bytes.fetch_add(bytes) + bytes >= kTrimAfter && !trim_pending.exchange(true)) {
            trim_timer->expires_after(std::chrono::seconds(1));
            trim_timer->async_wait([this](boost::system::error_code ec) {
                released_bytes.store(0);
                if (!ec) malloc_trim(0);
                trim_pending.store(false);
            });
        }
#endif
    }
    static constexpr std::size_t kTrimAfter = 4 * 1024 * 1024;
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
    std::uint16_t port = 0;
    bool running = false;

    Impl(const Front& f, const logging::Logger& l, ServerOptions o)
        : front(f), log(l), options(o), ioc(std::make_unique<net::io_context>()),
          pool(static_cast<std::size_t>(std::max(1, o.worker_threads))), trim_timer(std::in_place, *ioc) {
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

    void open_acceptor(const tcp::endpoint& endpoint, bool dual_stack);
    void accept(tcp::acceptor& acceptor);
};

namespace {

class Session final : public SessionControl, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, Server::Impl& server)
        : stream_(std::move(socket)), idle_timer_(stream_.get_executor()), server_(server) {
        beast::error_code ec;
        const auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec) {
            const auto address = peer.address();
            client_ = address.is_v6() && address.to_v6().is_v4_mapped()
                          ? net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string()
                          : address.to_string();
        }
    }

    void run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->await_request(); });
    }

    // The service stops: an idle connection closes now; one whose request is in processing writes its
    // answer (with "Connection: close") and closes then.
    void shut_down() override {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->answering_) self->close();
        });
    }

private:
    // Waits, up to the idle time-out, for the first byte of the next request; bytes already buffered
    // (a pipelined request) are read at once.
    void await_request() {
        if (server_.stopping) return close();
        if (buffer_.size() > 0) {
            read_request();
            return;
        }
        idle_timer_.expires_after(server_.options.idle_timeout);
        idle_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->close();
        });
        stream_.socket().async_wait(tcp::socket::wait_read,
                                    [self = shared_from_this()](beast::error_code ec) {
                                        self->idle_timer_.cancel();
                                        if (ec) return self->close();
                                        self->read_request();
                                    });
    }

    void read_request() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.options.header_limit));
        parser_->body_limit(server_.options.body_limit);
        stream_.expires_after(server_.options.read_timeout);
        bhttp::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        stream_.expires_never();
        if (ec == bhttp::error::header_limit) return write(Front::rejection(431), false, false);
        if (ec == bhttp::error::body_limit) return write(Front::rejection(413), false, false);
        if (ec) {
            // A malformed request gets an answer; a vanished or too slow client does not.
            const bool malformed =
                ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
            if (malformed) return write(Front::rejection(400), false, false);
            return close();
        }

        if (const int refusal = Front::framing_refusal(parser_->get(), parser_->chunked()))
            return write(Front::rejection(refusal), false, false);
        const bool keep_alive = parser_->get().keep_alive();
        Request request = Front::request_from(parser_->release());
        parser_.reset();
        const bool head = request.method() == "HEAD";
        if (server_.log.enabled(logging::Level::info)) {
            access_ = request.method() + " " + Front::loggable_target(request.target());
            started_ = std::chrono::steady_clock::now();
        }

        answering_ = true;
        server_.unanswered.fetch_add(1);
        if (server_.in_flight.fetch_add(1) >= server_.options.max_in_flight) {
            server_.in_flight.fetch_sub(1);
            return write(Front::busy(), keep_alive, head);
        }
        const bool blocking = server_.front.blocking(request);
        if (blocking && server_.answer_bytes.load() > server_.options.answer_budget) {
            // Too much is already waiting for slow clients: take no new work that may produce more.
            server_.in_flight.fetch_sub(1);
            return write(Front::busy(), keep_alive, head);
        }
        if (!blocking) {
            // Answered right here on the connection's strand: nothing in it waits.
            Response response;
            server_.front.handle(request, response);
            server_.in_flight.fetch_sub(1);
            return write(std::move(response), keep_alive, head);
        }
        net::post(server_.pool,
                  [self = shared_from_this(), request = std::move(request), keep_alive, head]() mutable {
                      Response response;
                      self->server_.front.handle(request, response);
                      self->server_.in_flight.fetch_sub(1);
                      net::post(self->stream_.get_executor(),
                                [self, response = std::move(response), keep_alive, head]() mutable {
                                    self->write(std::move(response), keep_alive, head);
                                });
                  });
    }

    void write(Response&& response, bool keep_alive, bool head) {
        keep_alive = Front::keeps_alive(response, keep_alive) && !server_.stopping;
        out_ = {};
        out_.version(11);
        out_.result(static_cast<unsigned>(response.status));
        out_.set(bhttp::field::connection, keep_alive ? "keep-alive" : "close");
        if (!response.content_type.empty()) out_.set(bhttp::field::content_type, response.content_type);
        for (auto& [name, value] : response.headers)
            out_.insert(name, value);
        if (response.status != 204) {
            out_.content_length(response.body.size());
            if (!head) out_.body() = std::move(response.body);
        }
        close_after_write_ = !keep_alive;
        status_ = response.status;
        held_bytes_ = out_.body().size();
        server_.answer_bytes.fetch_add(held_bytes_);
        stream_.expires_after(server_.options.write_timeout);
        bhttp::async_write(stream_, out_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->stream_.expires_never();
            // The answer's memory goes now, not when the next request (if any) comes. Swapped out, since
            // assigning an empty string (or message) keeps the old body's storage.
            std::string().swap(self->out_.body());
            self->out_ = {};
            self->log_access(ec);
            self->server_.release_answer(std::exchange(self->held_bytes_, 0));
            if (self->answering_) {
                self->answering_ = false;
                self->server_.unanswered.fetch_sub(1);
            }
            if (ec || self->close_after_write_) return self->close();
            self->await_request();
        });
    }

    // One line per answered request: client, method, target (credentials masked), status, body bytes, time.
    void log_access(beast::error_code ec) {
        if (access_.empty()) return;
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.1f", ms.count());
        server_.log.info(client_ + " \"" + access_ + "\" " + std::to_string(status_) + " " +
                         std::to_string(held_bytes_) + " " + duration + " ms" +
                         (ec ? " (not delivered)" : ""));
        access_.clear();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    net::steady_timer idle_timer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    bhttp::response<bhttp::string_body> out_;
    bool close_after_write_ = false;
    bool answering_ = false;     // a request was admitted and its answer is not written yet
    std::size_t held_bytes_ = 0; // the body being written, counted in the server's answer bytes
    std::string client_ = "-";   // the peer's address
    std::string access_;         // "METHOD target" of the request being answered, when access is logged
    std::chrono::steady_clock::time_point started_;
    int status_ = 0;
    Server::Impl& server_;
};

} // namespace

void Server::Impl::open_acceptor(const tcp::endpoint& endpoint, bool dual_stack) {
    auto acceptor = std::make_unique<tcp::acceptor>(*ioc);
    acceptor->open(endpoint.protocol());
    if (dual_stack) acceptor->set_option(net::ip::v6_only(false));
#ifdef _WIN32
    // On Windows SO_REUSEADDR lets a socket share a port that another program is listening on, so a taken
    // port would not fail the start and either program could be handed the connections. Exclusive use
    // instead; Windows rebinds a port whose old connections are only waiting out TIME_WAIT without help.
    acceptor->set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
#else
    acceptor->set_option(net::socket_base::reuse_address(true));
#endif
    acceptor->bind(endpoint);
    acceptor->listen(options.backlog);
    port = acceptor->local_endpoint().port();
    acceptors.push_back(std::move(acceptor));
}

void Server::Impl::accept(tcp::acceptor& acceptor) {
    acceptor.async_accept(net::make_strand(*ioc),
                          [this, &acceptor](beast::error_code ec, tcp::socket socket) {
                              if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
                              if (!ec) {
                                  beast::error_code ignored;
                                  socket.set_option(tcp::no_delay(true), ignored);
                                  auto session = std::make_shared<Session>(std::move(socket), *this);
                                  add_session(session);
                                  session->run();
                              }
                              accept(acceptor);
                          });
}

Server::Server(const Front& front, const logging::Logger& log, ServerOptions options)
    : impl_(std::make_unique<Impl>(front, log, options)) {}

Server::~Server() {
    stop();
}

void Server::start(const std::string& address, std::uint16_t port) {
    try {
        const auto ip = net::ip::make_address(address);
        if (ip.is_v4() && ip.to_v4() == net::ip::address_v4::any()) {
            // Every address: one IPv6 socket that also takes IPv4, where the system has IPv6.
            try {
                impl_->open_acceptor(tcp::endpoint(net::ip::address_v6::any(), port), true);
            } catch (const boost::system::system_error& e) {
                if (e.code() != net::error::address_family_not_supported &&
                    e.code() != net::error::no_protocol_option && e.code() != net::error::invalid_argument)
                    throw;
                impl_->acceptors.clear();
                impl_->open_acceptor(tcp::endpoint(ip, port), false);
            }
        } else {
            impl_->open_acceptor(tcp::endpoint(ip, port), false);
        }
    } catch (const boost::system::system_error& e) {
        impl_->acceptors.clear();
        throw std::runtime_error("Could not open the listener on " + address + ":" + std::to_string(port) +
                                 ": " + e.code().message());
    }
    for (auto& acceptor : impl_->acceptors)
        impl_->accept(*acceptor);
    const int io_threads = impl_->options.io_threads > 0
                               ? impl_->options.io_threads
                               : std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    impl_->work.emplace(impl_->ioc->get_executor());
    for (int i = 0; i < io_threads; ++i)
        impl_->threads.emplace_back([this] { impl_->ioc->run(); });
    impl_->running = true;
}

std::uint16_t Server::port() const {
    return impl_->port;
}

void Server::stop() {
    if (!impl_->running) return;
    impl_->running = false;
    impl_->stopping = true;
    // No new connections: the listeners close on their own threads, where they are used.
    std::promise<void> closed;
    net::post(*impl_->ioc, [this, &closed] {
        for (auto& acceptor : impl_->acceptors) {
            beast::error_code ignored;
            acceptor->close(ignored);
        }
        closed.set_value();
    });
    closed.get_future().wait();
    // Idle connections close now; requests in processing finish and write their answers, for a while.
    const int in_processing = impl_->unanswered.load();
    {
        const std::lock_guard lock(impl_->sessions_mutex);
        for (const auto& weak : impl_->sessions)
            if (const auto session = weak.lock()) session->shut_down();
    }
    const auto deadline = std::chrono::steady_clock::now() + impl_->options.drain_timeout;
    while (impl_->unanswered.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int cut = std::max(0, impl_->unanswered.load());
    if (in_processing > 0 || cut > 0)
        impl_->log.info("stop: " + std::to_string(std::max(0, in_processing - cut)) +
                        " requests in processing answered, " + std::to_string(cut) + " cut");

    impl_->work.reset();
    impl_->ioc->stop();
    for (auto& thread : impl_->threads)
        thread.join();
    impl_->threads.clear();
    impl_->pool.join();
    impl_->trim_timer.reset();
    // Destroying the io_context destroys the sessions still waiting in it, which closes their sockets.
    impl_->acceptors.clear();
    impl_->sessions.clear();
    impl_->ioc.reset();
}

} // namespace http
