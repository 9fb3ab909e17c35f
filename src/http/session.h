// The one session implementation, shared by plain HTTP (server.cpp) and HTTPS (tls_session.cpp): a template
// over the stream it reads and writes.
//
// A session reads one request at a time with a fresh parser, asks the dispatcher where it is answered
// (busy, here, or on the worker pool), lets the Front answer it there, writes the answer and logs it, and
// takes part in a graceful stop. All of that is the same for both transports; what differs (how a
// connection begins and how it ends) is in Transport<Stream>: Transport<beast::tcp_stream> below, the TLS
// one in tls_session.cpp.
//
// The states of a session:
//
//  TLS only:  detect ──(not TLS)──► plain-HTTP 400, shut send, drain ≤ 2 s ──► dropped
//               │ TLS, within read_timeout
//               ▼
//             handshake ──(fails / read_timeout)──► dropped
//               │
//  plain ───────┤
//               ▼
//   ┌──► awaiting input ──(idle_timeout, error, stop)──► closing / dropped
//   │           │ bytes (or a pipelined request already buffered)
//   │           ▼
//   │        reading ──(vanished, read_timeout)──► dropped
//   │           │   └──(too big, malformed, bad framing)──► writing the refusal ──► closing
//   │           ▼
//   │        answering: on the I/O thread │ tried inline │ on a worker │ its login in the lane
//   │           │   (a slowed address: parked for its turn first; the lane full: the 503)
//   │           ▼
//   │        writing (write_timeout) ──(error)──► dropped
//   │           │ Connection: close ──► closing (TLS: close_notify, ≤ 5 s) ──► dropped
//   └───────────┘ keep-alive
#pragma once

#include "http/server_impl.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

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
            peer_.address =
                address.is_v6() && address.to_v6().is_v4_mapped()
                    ? net::ip::address(net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()))
                    : address;
            peer_.text = peer_.address.to_string();
        }
    }

    ~Session() override { server_.release_connection(Transport<Stream>::kHeldBytes + buffer_.capacity()); }

    void run() {
        net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            self->server_.sessions[self->context_]->living.push_back(self);
            Transport<Stream>::open(*self);
        });
    }

    void expire_if_due(timing::Clock::time_point now) override {
        if (parked_ && parked_->turn <= now) return resume();
        if (deadline_ > now) return;
        deadline_ = kNoDeadline;
        drop();
    }
    // The connection is dropped unless what it waits for now happens within `limit`.
    void limit(std::chrono::steady_clock::duration limit) { deadline_ = server_.clock().now() + limit; }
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
    const std::string& client() const { return peer_.text; }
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
        // The head first, whose size is then known whole: the parser's own limit applies to the request
        // line and to the header fields apart.
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 [self = this->shared_from_this()](beast::error_code ec, std::size_t head) {
                                     if (!ec && head > self->server_.options.header_limit)
                                         ec = bhttp::error::header_limit;
                                     if (ec || self->parser_->is_done()) return self->on_read(ec);
                                     bhttp::async_read(
                                         self->stream_, self->buffer_, *self->parser_,
                                         [self](beast::error_code ec, std::size_t) { self->on_read(ec); });
                                 });
    }

    // Ends the connection in order: for TLS with a closing message first.
    void close() {
        const auto keep_until_return = std::move(parked_self_);
        parked_.reset();
        if (std::exchange(closing_, true)) return;
        Transport<Stream>::close(*this);
    }
    // Ends the connection at once (it failed, or the client went away).
    void drop() {
        const auto keep_until_return = std::move(parked_self_);
        parked_.reset();
        closing_ = true;
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().socket().close(ignored);
    }

private:
    // Whether a head refused for its size was refused for its request line alone: the parser reads a head
    // only once it is whole, so a line that passes the limit is one whose end is not within it.
    bool request_line_too_long() const {
        const std::string_view read(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        return parser_->get().target().empty() &&
               read.substr(0, server_.options.header_limit).find('\n') == std::string_view::npos;
    }

    void on_read(beast::error_code ec) {
        unlimit();
        started_ = server_.clock().now();
        if (ec == bhttp::error::header_limit)
            return write({Front::rejection(request_line_too_long() ? 414 : 431), {}}, false, false);
        if (ec == bhttp::error::body_limit) return write({Front::rejection(413), {}}, false, false);
        if (ec) {
            // A malformed request gets an answer; a vanished or too slow client does not.
            const bool malformed =
                ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
                ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
            if (malformed) return write({Front::rejection(400), {}}, false, false);
            return drop();
        }

        if (const int refusal = Front::framing_refusal(parser_->get(), parser_->chunked()))
            return write({Front::rejection(refusal), {}}, false, false);
        const bool keep_alive = parser_->get().keep_alive();
        Request request = Front::request_from(parser_->release());
        parser_.reset();
        request.set_peer(peer_);
        const bool head = request.method() == "HEAD";
        // A paced peer (an address that keeps failing to log in) waits for its turn, holding no thread and no
        // slot; the sweep takes the request up again then.
        const auto turn = server_.dispatcher.turn(peer_.address, started_);
        if (!turn) return drop();
        if (*turn > started_) {
            parked_.emplace(Parked{std::move(request), keep_alive, head, *turn});
            parked_self_ = this->shared_from_this();
            return;
        }
        process(std::move(request), keep_alive, head);
    }

    // The request's turn came.
    void resume() {
        const auto keep_until_return = std::move(parked_self_);
        Parked parked = std::move(*parked_);
        parked_.reset();
        if (closing_) return;
        process(std::move(parked.request), parked.keep_alive, parked.head);
    }

    void process(Request&& request, bool keep_alive, bool head) {
        if (server_.log.enabled(logging::Level::info))
            access_.assign(request.method()).append(" ").append(Front::loggable_target(request.target()));

        answering_ = true;
        handled_in_stop_ = false;
        server_.unanswered.fetch_add(1);
        admit(std::move(request), keep_alive, head);
    }

    // Has the dispatcher place the request, and runs it there (a request back from the login lane comes
    // here again).
    void admit(Request&& request, bool keep_alive, bool head) {
        auto& dispatcher = server_.dispatcher;
        const auto decision = dispatcher.admit(server_.front.blocking(request), request.target());
        if (decision.place == Dispatcher::Place::busy)
            return write(server_.front.busy(request), keep_alive, head);
        if (decision.place == Dispatcher::Place::here) {
            Answer answer{Response(), server_.new_handling()};
            answer.handling.deadline = decision.deadline;
            answer.handling.on_io_thread = true;
            server_.front.handle(request, answer.response, answer.handling);
            if (request.login_deferred()) {
                dispatcher.finished();
                return check_login(std::move(request), keep_alive, head);
            }
            if (dispatcher.answered_here(request.target(), decision, answer.handling.declined)) {
                handled();
                return write(std::move(answer), keep_alive, head);
            }
        }
        net::post(server_.workers, [self = this->shared_from_this(), request = std::move(request), keep_alive,
                                    head]() mutable {
            Answer answer{Response(), self->server_.new_handling()};
            self->server_.front.handle(request, answer.response, answer.handling);
            if (request.login_deferred()) {
                self->server_.dispatcher.finished();
                return self->check_login(std::move(request), keep_alive, head);
            }
            self->handled();
            net::post(self->stream_.get_executor(),
                      [self, answer = std::move(answer), keep_alive, head]() mutable {
                          self->write(std::move(answer), keep_alive, head);
                      });
        });
    }

    // The request's login needs the slow hash: it leaves its slot and waits in the login lane, and comes back
    // to be admitted once its login is settled. When too many wait there already, it is answered 503 at
    // once. From any thread.
    void check_login(Request&& request, bool keep_alive, bool head) {
        auto busy = server_.front.logins_busy(request);
        auto job = [self = this->shared_from_this(), request = std::move(request), keep_alive,
                    head]() mutable {
            request.settle_login();
            net::post(self->stream_.get_executor(),
                      [self, request = std::move(request), keep_alive, head]() mutable {
                          self->admit(std::move(request), keep_alive, head);
                      });
        };
        if (server_.logins.submit(std::move(job))) return;
        server_.turned_away_login();
        net::dispatch(stream_.get_executor(),
                      [self = this->shared_from_this(), busy = std::move(busy), keep_alive, head]() mutable {
                          self->handled_in_stop_ = self->server_.stopping.load();
                          self->write(std::move(busy), keep_alive, head);
                      });
    }

    // The request's handler is done. One that finishes after the stop began was in processing when it
    // began: its answer counts among those the stop waited for.
    void handled() {
        server_.dispatcher.finished();
        handled_in_stop_ = server_.stopping.load();
    }

    // Writes the answer: the status line and headers, made here, then the body, in one gathering write
    // (the body is not copied). The headers come in a fixed order: Connection, Content-Type, the steps'
    // headers as they added them, Content-Length (absent on a 204 and a 304, which have no body).
    void write(Answer&& answer, bool keep_alive, bool head) {
        auto& response = answer.response;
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
        if (response.status != 204 && response.status != 304) {
            h += "Content-Length: ";
            append_number(h, response.body().size());
            h += "\r\n";
            if (!head) body_ = response.take_body();
        }
        h += "\r\n";
        close_after_write_ = !keep_alive;
        status_ = response.status;
        route_ = answer.handling.route;
        user_ = std::move(answer.handling.user);
        held_bytes_ = body_.size();
        server_.dispatcher.hold_answer(held_bytes_);
        count_answer();
        limit(server_.options.write_timeout);
        const std::array<net::const_buffer, 2> bytes{net::buffer(head_), net::buffer(body_)};
        net::async_write(stream_, bytes,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->unlimit();
                             // The answer's memory goes now (or is kept for the next large answer), not
                             // when the next request (if any) comes.
                             self->server_.tidy.body_buffers().give_back(std::move(self->body_));
                             self->log_access(ec);
                             self->server_.release_answer(std::exchange(self->held_bytes_, 0));
                             if (self->answering_) {
                                 self->answering_ = false;
                                 self->server_.answer_written(self->handled_in_stop_ && !ec);
                             }
                             if (ec) return self->drop();
                             if (self->close_after_write_) return self->close();
                             self->await_request();
                         });
    }

    // One line per answered request: client, method, target (credentials masked), status, body bytes, time
    // in milliseconds to a tenth, and the named client's user name when a [Client ...] section let
    // it in. Built in a buffer the session keeps, as this runs for every request.
    void log_access(beast::error_code ec) {
        if (access_.empty()) return;
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(server_.clock().now() - started_).count();
        const auto tenths = (micros + 50) / 100;
        auto& line = access_line_;
        line.assign(peer_.text).append(" \"").append(access_).append("\" ");
        append_number(line, status_);
        line += ' ';
        append_number(line, held_bytes_);
        line += ' ';
        append_number(line, tenths / 10);
        line += '.';
        line += static_cast<char>('0' + tenths % 10);
        line += " ms";
        if (!user_.empty()) line.append(" client ").append(user_);
        if (ec) line += " (not delivered)";
        server_.log.info(line);
        access_.clear();
    }
    // Counts the answer about to be written in the server's metrics, if it keeps them: before its bytes
    // leave, so that a client that has read an answer finds it counted.
    void count_answer() {
        if (server_.metrics == nullptr) return;
        server_.metrics->answered(route_, status_, held_bytes_, server_.clock().now() - started_);
    }
    template <typename Number> static void append_number(std::string& out, Number number) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }

    // The first read of a request; the parser reads the rest. Most requests fit.
    static constexpr std::size_t kFirstRead = 1024;

    // A request waiting for its turn (Pacing), kept with the session itself, which nothing else
    // holds while it waits.
    struct Parked {
        Request request;
        bool keep_alive;
        bool head;
        timing::Clock::time_point turn;
    };
    std::optional<Parked> parked_;
    std::shared_ptr<Session> parked_self_;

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
    Peer peer_;                    // the peer's address
    std::string access_;           // "METHOD target" of the request being answered, when access is logged
    std::string access_line_;      // the access log line, built here
    timing::Clock::time_point started_;
    int status_ = 0;
    int route_ = -1;   // Handling::route of the answer being written
    std::string user_; // the named client of the answer being written, if any
    Server::Impl& server_;
    std::size_t context_; // the index of the io_context the session lives on
    static constexpr auto kNoDeadline = timing::Clock::time_point::max();
    timing::Clock::time_point deadline_ = kNoDeadline;
};

// Plain HTTP: the connection serves at once, the socket is all the stream holds, and it ends with the
// socket.
template <> struct Transport<beast::tcp_stream> {
    static constexpr std::size_t kHeldBytes = 0; // beyond the session's buffers
    static void open(Session<beast::tcp_stream>& session) { session.await_request(); }
    static void close(Session<beast::tcp_stream>& session) { session.drop(); }
};

} // namespace http
