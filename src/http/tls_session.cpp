// HTTPS sessions: the session of session.h over Beast's SSL stream (OpenSSL).
//
// A connection on the HTTPS port first shows whether it speaks TLS at all: a client that sends a plain
// HTTP request gets a short plain-HTTP 400 saying the port takes HTTPS, and the connection closes. A TLS
// client has the read time-out to finish its handshake (TLS 1.2 or 1.3 only, as the context allows);
// then requests are served exactly as over plain HTTP. The connection ends with TLS's closing message
// when it ends in order, and at once when it failed.
#include "http/session.h"
#include "http/texts.h"
#include "http/tls_context.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/detect_ssl.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <array>

namespace http {

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

namespace {

// How long an orderly end waits for the client's part of it before the socket closes anyway.
constexpr std::chrono::seconds kShutdownTimeout{5};

// The answer to a plain-HTTP request on the HTTPS port, as bytes.
const std::string& https_only_answer() {
    static const std::string answer = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Type: " +
                                      std::string(texts::kContentTypeText) +
                                      "\r\nContent-Length: " + std::to_string(texts::kHttpsOnly.size()) +
                                      "\r\n\r\n" + std::string(texts::kHttpsOnly);
    return answer;
}

// After the refusal: reads (and drops) what the client still sends until it closes or a short time
// passes, so that its unread request does not make the system reset the connection before the client has
// read the answer.
void drain_and_close(const std::shared_ptr<Session<TlsStream>>& session) {
    auto scratch = std::make_shared<std::array<char, 4096>>();
    session->lowest().async_read_some(net::buffer(*scratch),
                                      [session, scratch](beast::error_code ec, std::size_t) {
                                          if (ec) return session->drop();
                                          drain_and_close(session);
                                      });
}

void refuse_plain_http(const std::shared_ptr<Session<TlsStream>>& session) {
    session->limit(session->server().options.write_timeout);
    net::async_write(session->lowest(), net::buffer(https_only_answer()),
                     [session](beast::error_code ec, std::size_t) {
                         if (ec) return session->drop();
                         beast::error_code ignored;
                         session->lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
                         session->limit(std::chrono::seconds(2));
                         drain_and_close(session);
                     });
}

} // namespace

template <> struct Transport<TlsStream> {
    // About what OpenSSL holds for a connection: its state and its record buffers.
    static constexpr std::size_t kHeldBytes = 48 * 1024;
    static void open(Session<TlsStream>& session) {
        auto self = session.shared_from_this();
        session.limit(session.server().options.read_timeout);
        beast::async_detect_ssl(session.lowest(), session.buffer(), [self](beast::error_code ec, bool tls) {
            if (ec) return self->drop();
            if (!tls) return refuse_plain_http(self);
            // (`used` has a default only because Boost 1.81 checks this
            // handler against the signature of the unbuffered handshake.)
            self->stream().async_handshake(net::ssl::stream_base::server, self->buffer().data(),
                                           [self](beast::error_code ec, std::size_t used = 0) {
                                               self->unlimit();
                                               if (auto* metrics = self->server().metrics)
                                                   metrics->tls_handshake(!ec);
                                               if (ec) {
                                                   if (self->server().log.enabled(logging::Level::debug))
                                                       self->server().log.debug(
                                                           self->client() +
                                                           " TLS handshake failed: " + ec.message());
                                                   return self->drop();
                                               }
                                               self->buffer().consume(used);
                                               self->await_request();
                                           });
        });
    }

    static void close(Session<TlsStream>& session) {
        auto self = session.shared_from_this();
        beast::error_code ignored;
        // Nothing else may read while the closing message is exchanged: stop waiting for a request.
        session.lowest().socket().cancel(ignored);
        session.limit(kShutdownTimeout);
        session.stream().async_shutdown([self](beast::error_code) { self->drop(); });
    }
};

void start_tls_session(tcp::socket&& socket, Server::Impl& server, std::size_t context, TlsContext& tls) {
    auto session =
        std::make_shared<Session<TlsStream>>(server, context, std::move(socket), tls.impl().context);
    session->run();
}

} // namespace http
