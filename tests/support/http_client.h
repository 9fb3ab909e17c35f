// A small blocking HTTP client for the tests: sends raw request bytes over loopback and parses the
// answer with Beast, so tests see exactly what a client sees (status, headers, body, connection close).
// Its Beast parsing is compiled once, in http_client.cpp, rather than in every test that uses it.
#pragma once

#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/http/fields.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace testing_http {

struct Answer {
    int status = 0;
    std::string body;
    boost::beast::http::fields headers;
    bool has(std::string_view name) const { return headers.find(name) != headers.end(); }
    std::string header(std::string_view name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : std::string(it->value());
    }
};

inline std::string base64(std::string_view text) {
    std::string out(boost::beast::detail::base64::encoded_size(text.size()), '\0');
    out.resize(boost::beast::detail::base64::encode(out.data(), text.data(), text.size()));
    return out;
}

inline std::string basic(std::string_view user, std::string_view password) {
    return "Basic " + base64(std::string(user) + ":" + std::string(password));
}

// A request's bytes: request line, Host, the given header lines (each ending in CRLF), Content-Length
// when there is a body.
inline std::string request(std::string_view method, std::string_view target, std::string_view headers = {},
                           std::string_view body = {}) {
    std::string r = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n";
    r += headers;
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH")
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "\r\n";
    r += body;
    return r;
}

class Client {
public:
    explicit Client(unsigned short port, const std::string& address = "127.0.0.1");
    // A client whose connection comes from `from`, a loopback address of its own (127.0.0.2, say): the
    // server sees another client address.
    Client(unsigned short port, const std::string& address, const std::string& from);
    // A client with a small receive window, which takes an answer no faster than it reads it.
    Client(unsigned short port, int receive_buffer);
    ~Client();
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;

    void write(std::string_view bytes);
    Answer read(bool head = false);
    Answer send(std::string_view bytes, bool head = false) {
        write(bytes);
        return read(head);
    }

    // True when answer bytes arrive within `wait_ms` (or are already read and waiting to be parsed).
    bool readable_within(int wait_ms);
    // True when the server has closed the connection (the next read meets the end of the stream).
    // Waits at most `wait_ms` for the close, so a connection kept alive costs that time.
    bool closed_by_peer(int wait_ms = 1000);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace testing_http
