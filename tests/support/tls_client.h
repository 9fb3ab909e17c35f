// A small blocking HTTPS client for the tests: the TLS side of http_client.h, over Asio's SSL stream on
// loopback. The protocol versions and TLS 1.2 ciphers it offers can be narrowed, to see what the service
// refuses; it checks the service's certificate against a given root when asked.
#pragma once

#include "support/http_client.h"
#include "support/read_answer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace testing_tls {

using testing_http::Answer;

struct TlsOffer {
    int min_version = TLS1_2_VERSION;
    int max_version = TLS1_3_VERSION;
    std::string tls12_ciphers;          // empty: OpenSSL's defaults
    std::filesystem::path trusted_root; // empty: the certificate is not checked
};

class TlsClient {
public:
    // Connects and completes the handshake; throws boost::system::system_error when the service refuses it.
    explicit TlsClient(unsigned short port, const TlsOffer& offer = {})
        : context_(make_context(offer)), stream_(ioc_, context_) {
        if (!offer.trusted_root.empty()) {
            stream_.set_verify_mode(boost::asio::ssl::verify_peer);
            stream_.set_verify_callback(boost::asio::ssl::host_name_verification("localhost"));
            SSL_set_tlsext_host_name(stream_.native_handle(), "localhost");
        }
        stream_.lowest_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
        stream_.handshake(boost::asio::ssl::stream_base::client);
    }

    void write(std::string_view bytes) { boost::asio::write(stream_, boost::asio::buffer(bytes)); }

    Answer read(bool head = false) { return testing_http::read_answer(stream_, buffer_, head); }

    Answer send(std::string_view bytes, bool head = false) {
        write(bytes);
        return read(head);
    }

    // The negotiated protocol (TLS1_2_VERSION, TLS1_3_VERSION) and cipher.
    int version() { return SSL_version(stream_.native_handle()); }
    std::string cipher() { return SSL_get_cipher_name(stream_.native_handle()); }

    // True when the service ends the connection (its closing message, or the socket closing) within
    // `wait_ms`. The client is of no further use after a false answer.
    bool closed_by_peer(int wait_ms = 1000) {
        if (buffer_.size() > 0) return false;
        bool done = false;
        boost::system::error_code result;
        char byte;
        stream_.async_read_some(boost::asio::buffer(&byte, 1),
                                [&](boost::system::error_code ec, std::size_t) {
                                    done = true;
                                    result = ec;
                                });
        ioc_.restart();
        ioc_.run_for(std::chrono::milliseconds(wait_ms));
        if (!done) return false;
        return result == boost::asio::error::eof || result == boost::asio::ssl::error::stream_truncated ||
               result == boost::asio::error::connection_reset;
    }

private:
    // The offer is set on the context before the stream is made from it, which copies it.
    static boost::asio::ssl::context make_context(const TlsOffer& offer) {
        boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
        SSL_CTX* handle = context.native_handle();
        // Versions before TLS 1.2 are offered only at security level 0, so that a refusal is the service's.
        if (offer.min_version < TLS1_2_VERSION) SSL_CTX_set_security_level(handle, 0);
        SSL_CTX_set_min_proto_version(handle, offer.min_version);
        SSL_CTX_set_max_proto_version(handle, offer.max_version);
        if (!offer.tls12_ciphers.empty()) SSL_CTX_set_cipher_list(handle, offer.tls12_ciphers.c_str());
        if (!offer.trusted_root.empty()) context.load_verify_file(offer.trusted_root.string());
        return context;
    }

    boost::asio::io_context ioc_;
    boost::asio::ssl::context context_;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    boost::beast::flat_buffer buffer_;
};

} // namespace testing_tls
