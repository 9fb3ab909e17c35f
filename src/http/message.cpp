// Request accessors: path, headers, the lazily built query dictionary and the path parameters.
#include "http/message.h"

#include <boost/beast/core/string.hpp>

namespace http {

Request::Request(std::string method, std::string target, boost::beast::http::fields headers, std::string body)
    : method_(std::move(method)), target_(std::move(target)), headers_(std::move(headers)),
      body_(std::move(body)) {}

std::string_view Request::path() const {
    std::string_view p = target_;
    p = p.substr(0, p.find('?'));
    return p.empty() ? std::string_view("/") : p;
}

std::string_view Request::header(std::string_view name) const {
    const auto it = headers_.find(name);
    return it == headers_.end() ? std::string_view() : std::string_view(it->value());
}

const QueryDict& Request::query() const {
    if (!query_) {
        const auto q = target_.find('?');
        query_ = parse_query(q == std::string::npos ? std::string_view()
                                                    : std::string_view(target_).substr(q + 1));
    }
    return *query_;
}

void Request::set_param(std::string name, std::string value) {
    // A request may be routed twice (tried on an I/O thread, then on a worker): a name is set once.
    for (auto& [key, existing] : params_)
        if (boost::beast::iequals(key, name)) {
            existing = std::move(value);
            return;
        }
    params_.emplace_back(std::move(name), std::move(value));
}

std::string_view Request::param(std::string_view name) const {
    for (const auto& [key, value] : params_)
        if (boost::beast::iequals(key, name)) return value;
    return {};
}

} // namespace http
