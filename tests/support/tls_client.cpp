// The tests' blocking HTTPS client; see tls_client.h.
#include "support/tls_client.h"

#include "support/read_answer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <chrono>

namespace testing_tls {

namespace {

// The offer is set on the context before the stream is made from it, which copies it.
boost::asio::ssl::context make_context(const TlsOffer& offer) {
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    SSL_CTX* handle = context.native_handle();
    // Versions before TLS 1.2 are offered only at security level 0, so that a refusal is the service's.
    if (offer.min_version < TLS1_2_VERSION) SSL_CTX_set_security_level(handle, 0);
    SSL_CTX_set_min_proto_version(handle, offer.min_version);
    SSL_CTX_set_max_proto_version(handle, offer.max_version);
    // This list governs TLS 1.2 and older only; TLS 1.3 suites are configured separately, so
    // narrowing it restricts nothing while 1.3 can still be negotiated.
    if (!offer.tls12_ciphers.empty()) SSL_CTX_set_cipher_list(handle, offer.tls12_ciphers.c_str());
    // Loading the root does not turn checking on; the constructor does that on the stream.
    if (!offer.trusted_root.empty()) context.load_verify_file(offer.trusted_root.string());
    return context;
}

} // namespace

// Members are built in declaration order: `stream` needs both `ioc` and `context`, so it comes
// after them.
struct TlsClient::Connection {
    explicit Connection(const TlsOffer& offer) : context(make_context(offer)), stream(ioc, context) {}

    boost::asio::io_context ioc;
    boost::asio::ssl::context context;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream;
    boost::beast::flat_buffer buffer;
};

TlsClient::TlsClient(unsigned short port, const TlsOffer& offer)
    : connection_(std::make_unique<Connection>(offer)) {
    auto& stream = connection_->stream;
    if (!offer.trusted_root.empty()) {
        // Checking and the server name must be set before the handshake that uses them. The name
        // checked is "localhost", although the connection goes to 127.0.0.1.
        stream.set_verify_mode(boost::asio::ssl::verify_peer);
        stream.set_verify_callback(boost::asio::ssl::host_name_verification("localhost"));
        SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
    }
    stream.lowest_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
    stream.handshake(boost::asio::ssl::stream_base::client);
}

TlsClient::~TlsClient() = default;
TlsClient::TlsClient(TlsClient&&) noexcept = default;
TlsClient& TlsClient::operator=(TlsClient&&) noexcept = default;

void TlsClient::write(std::string_view bytes) {
    boost::asio::write(connection_->stream, boost::asio::buffer(bytes));
}

Answer TlsClient::read(bool head) {
    return testing_http::read_answer(connection_->stream, connection_->buffer, head);
}

int TlsClient::version() {
    return SSL_version(connection_->stream.native_handle());
}

std::string TlsClient::cipher() {
    return SSL_get_cipher_name(connection_->stream.native_handle());
}

bool TlsClient::closed_by_peer(int wait_ms) {
    if (connection_->buffer.size() > 0) return false;
    bool done = false;
    boost::system::error_code result;
    char byte;
    // A readable socket may hold only TLS records without application data, such as TLS 1.3
    // session tickets, so polling it would not answer the question. This read passes over them and
    // completes on data, a close or an error.
    connection_->stream.async_read_some(boost::asio::buffer(&byte, 1),
                                        [&](boost::system::error_code ec, std::size_t) {
                                            done = true;
                                            result = ec;
                                        });
    auto& ioc = connection_->ioc;
    // A run that ends for lack of work leaves the context stopped, and without restart() a later
    // run_for() would return at once.
    ioc.restart();
    ioc.run_for(std::chrono::milliseconds(wait_ms));
    // On a timeout the read is still pending and its handler refers to this call's locals, so
    // `ioc` must not run again.
    if (!done) return false;
    // The closing message arrives as eof, a socket closed without it as stream_truncated. A data
    // byte leaves no error and gives false.
    return result == boost::asio::error::eof || result == boost::asio::ssl::error::stream_truncated ||
           result == boost::asio::error::connection_reset;
}

} // namespace testing_tls
