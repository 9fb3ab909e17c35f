// A small blocking HTTP client for the tests: sends raw request bytes over loopback and parses the
// answer with Beast, so tests see exactly what a client sees (status, headers, body, connection close).
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/http.hpp>

#include <poll.h>
#include <string>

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

// Reads one answer from any stream (plain or TLS); `head` for the answer to a HEAD, which has no body.
template <typename Stream> Answer read_answer(Stream& stream, boost::beast::flat_buffer& buffer, bool head) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(head);
    boost::beast::http::read(stream, buffer, parser);
    auto& message = parser.get();
    Answer answer;
    answer.status = static_cast<int>(message.result_int());
    answer.body = std::move(message.body());
    for (const auto& field : message)
        answer.headers.insert(field.name_string(), field.value());
    return answer;
}

class Client {
public:
    explicit Client(unsigned short port, const std::string& address = "127.0.0.1") : socket_(ioc_) {
        socket_.connect({boost::asio::ip::make_address(address), port});
    }
    // A client whose connection comes from `from`, a loopback address of its own (127.0.0.2, say): the
    // server sees another client address.
    Client(unsigned short port, const std::string& address, const std::string& from) : socket_(ioc_) {
        socket_.open(boost::asio::ip::tcp::v4());
        socket_.bind({boost::asio::ip::make_address(from), 0});
        socket_.connect({boost::asio::ip::make_address(address), port});
    }
    // A client with a small receive window, which takes an answer no faster than it reads it.
    Client(unsigned short port, int receive_buffer) : socket_(ioc_) {
        socket_.open(boost::asio::ip::tcp::v4());
        socket_.set_option(boost::asio::socket_base::receive_buffer_size(receive_buffer));
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    }

    void write(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

    Answer read(bool head = false) { return read_answer(socket_, buffer_, head); }

    Answer send(std::string_view bytes, bool head = false) {
        write(bytes);
        return read(head);
    }

    // True when answer bytes arrive within `wait_ms` (or are already read and waiting to be parsed).
    bool readable_within(int wait_ms) {
        if (buffer_.size() > 0) return true;
        pollfd fd{socket_.native_handle(), POLLIN, 0};
        return ::poll(&fd, 1, wait_ms) > 0;
    }

    // True when the server has closed the connection (the next read meets the end of the stream).
    // Waits at most `wait_ms` for the close, so a connection kept alive costs that time.
    bool closed_by_peer(int wait_ms = 1000) {
        if (buffer_.size() > 0) return false;
        pollfd fd{socket_.native_handle(), POLLIN, 0};
        if (::poll(&fd, 1, wait_ms) <= 0) return false;
        char byte;
        boost::system::error_code ec;
        socket_.read_some(boost::asio::buffer(&byte, 1), ec);
        return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
    }

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

} // namespace testing_http
