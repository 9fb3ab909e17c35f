// A small blocking HTTPS client for the tests: the TLS side of http_client.h, over Asio's SSL stream on
// loopback. The protocol versions and TLS 1.2 ciphers it offers can be narrowed, to see what the service
// refuses; it checks the service's certificate against a given root when asked. Its Asio SSL stream and
// Beast parsing are compiled once, in tls_client.cpp, rather than in every test that uses it.
#pragma once

#include "support/http_client.h"

#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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
    explicit TlsClient(unsigned short port, const TlsOffer& offer = {});
    ~TlsClient();
    TlsClient(TlsClient&&) noexcept;
    TlsClient& operator=(TlsClient&&) noexcept;

    void write(std::string_view bytes);
    Answer read(bool head = false);
    Answer send(std::string_view bytes, bool head = false) {
        write(bytes);
        return read(head);
    }

    // The negotiated protocol (TLS1_2_VERSION, TLS1_3_VERSION) and cipher.
    int version();
    std::string cipher();

    // True when the service ends the connection (its closing message, or the socket closing) within
    // `wait_ms`. The client is of no further use after a false answer.
    bool closed_by_peer(int wait_ms = 1000);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace testing_tls
