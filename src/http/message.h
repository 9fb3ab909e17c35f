// The request and the response as the pipeline steps and the handlers see them.
//
// A Request is built by the session from the parsed HTTP message; a Response starts at status 200 with
// no body. Handlers and steps set a status, headers and one body with its content type; the session
// writes them as they are. What the server learns of a request's handling beside its answer (where it ran,
// how it declined, its route) is not the message's: see handling.h.
#pragma once

#include "http/query.h"
#include "http/texts.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/fields.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// Where a request came from: the peer's address (an IPv4 peer reached over IPv6 as its IPv4 address), and
// that address as the logs show it, made once per connection ("-" when unknown).
struct Peer {
    boost::asio::ip::address address;
    std::string text = "-";
};

class Request {
public:
    Request(std::string method, std::string target, boost::beast::http::fields headers, std::string body);

    // Upper case, after the method-override headers of a POST were applied.
    const std::string& method() const { return method_; }
    const std::string& target() const { return target_; }
    // The target up to its first "?", exactly as it arrived; "/" when empty.
    std::string_view path() const;
    const std::string& body() const { return body_; }

    // Header value by name (any case); empty when absent.
    std::string_view header(std::string_view name) const;

    // The query dictionary, decoded the first time it is asked for. Throws text::EncodingError on a malformed
    // percent escape, which the front answers with its error page.
    const QueryDict& query() const;

    // Path parameters filled by the router; looked up by name without regard to case, "" when absent.
    void set_param(std::string name, std::string value);
    std::string_view param(std::string_view name) const;

    // The peer the request came from; client() is its address as the logs show it ("-" when unknown).
    const Peer& peer() const { return peer_; }
    std::string_view client() const { return peer_.text; }
    void set_peer(Peer peer) { peer_ = std::move(peer); }

    // A login that only a password's slow hash can settle. Where the server checks such logins apart
    // (Response::login_lane), the authentication step leaves the check here and declines; the server runs
    // it in its login lane (settle_login) and hands the request back, and the step then takes the verdict.
    // The check keeps what it was made against alive (`basis`), and the verdict holds only for that.
    struct LoginVerdict {
        bool accepted = false;
        std::shared_ptr<const void> basis;
    };
    void defer_login(std::function<LoginVerdict()> check) { deferred_login_ = std::move(check); }
    bool login_deferred() const { return static_cast<bool>(deferred_login_); }
    void settle_login() {
        login_verdict_ = deferred_login_();
        deferred_login_ = nullptr;
    }
    const std::optional<LoginVerdict>& login_verdict() const { return login_verdict_; }

    // Where the router found the request's route: looked up once (Router::resolve) and kept here for the
    // dispatch, the rights, the metrics and the access log, and for a request handled again.
    struct RouteMatch {
        const void* node = nullptr; // the router's own node; null when no path matched
        int route = -1;             // the index in Router::paths() of the path reached; -1 for none
        std::vector<std::pair<std::string, std::string>> params; // name and raw (undecoded) segment
    };
    const std::optional<RouteMatch>& route_match() const { return route_match_; }
    void keep_route_match(RouteMatch match) const { route_match_ = std::move(match); }

private:
    std::function<LoginVerdict()> deferred_login_;
    std::optional<LoginVerdict> login_verdict_;
    Peer peer_;
    std::string method_;
    std::string target_;
    boost::beast::http::fields headers_;
    std::string body_;
    mutable std::optional<QueryDict> query_;
    mutable std::optional<RouteMatch> route_match_;
    std::vector<std::pair<std::string, std::string>> params_;
};

class Response {
public:
    int status = 200;
    // Headers the steps add (CORS, WWW-Authenticate), in the order added.
    std::vector<std::pair<std::string, std::string>> headers;

    // The body, with its content type; each of these replaces whatever body was set before.
    // Plain text goes out as text/html in UTF-8 (an empty one as no body at all, without a type).
    void send(std::string_view text) {
        set_body(std::string(text), text.empty() ? "" : texts::kContentTypeText);
    }
    void send(int code, std::string_view text) {
        status = code;
        send(text);
    }
    // Finished JSON text.
    void send_json(std::string json_text) { set_body(std::move(json_text), texts::kContentTypeJson); }
    // Bytes of any other type.
    void send_bytes(std::string bytes, std::string_view content_type) {
        set_body(std::move(bytes), content_type);
    }
    void add_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }

    const std::string& body() const { return body_; }
    // Empty when there is no body.
    const std::string& content_type() const { return content_type_; }
    // The body, moved out for writing.
    std::string take_body() { return std::move(body_); }

private:
    void set_body(std::string body, std::string_view content_type) {
        body_ = std::move(body);
        content_type_.assign(content_type);
    }
    std::string body_;
    std::string content_type_;
};

} // namespace http
