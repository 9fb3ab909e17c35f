// Every text the HTTP front puts on the wire by itself: status bodies, header names and values, content
// types. Clients compare these byte for byte, so each is defined once here and used by name (by the code
// that answers with it and by the OpenAPI document that describes it).
#pragma once

#include <chrono>
#include <string_view>

namespace http::texts {

inline constexpr std::string_view kInvalidJson = "Invalid JSON";
inline constexpr std::string_view kAuthorizationNotFound = "Authorization not found";
inline constexpr std::string_view kInvalidAuthorizationType = "Invalid authorization type";
inline constexpr std::string_view kListIndexOutOfBounds = "List index out of bounds (%d)";
inline constexpr std::string_view kUnauthorized = "Unauthorized";
inline constexpr std::string_view kNotFound = "Not Found";
inline constexpr std::string_view kMethodNotAllowed = "Method Not Allowed";
inline constexpr std::string_view kPong = "pong";
// The health probe's path; GET answers kPong.
inline constexpr std::string_view kPingPath = "/ping";
// The readiness probe's path: GET answers kReady (plain text) when the database answers a trivial
// statement in time, else 503 with kNotReady and the reason.
inline constexpr std::string_view kReadyPath = "/ready";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kNotReady = "not ready: ";
// How long the probe takes at most, which the OpenAPI document says in words.
inline constexpr std::chrono::seconds kReadyWithin{2};
// The service's counters, in Prometheus's text exposition format, version 0.0.4.
inline constexpr std::string_view kMetricsPath = "/metrics";
inline constexpr std::string_view kContentTypeMetrics = "text/plain; version=0.0.4; charset=utf-8";
// The API reference page (src/app/docs_page.h), and the path its files are served below.
inline constexpr std::string_view kDocsPath = "/docs";
inline constexpr std::string_view kTooManyRequests =
    "Maximum number of concurrent connections exceeded.  Please try again later";
// The answer (503, plain text, with Retry-After) to a login that needs the slow password hash while the
// logins waiting for it fill their queue (login_lane.h).
inline constexpr std::string_view kLoginsBusy =
    "Too many logins are waiting to be checked. Try again shortly.";
inline constexpr std::string_view kRetryAfterHeader = "Retry-After";
inline constexpr std::string_view kLoginsBusyRetryAfter = "1";

// The credentials: the Authorization header (or a query parameter of that name), whose value is this
// scheme (any case), a blank and the Base64 of user:password.
inline constexpr std::string_view kAuthorizationHeader = "Authorization";
inline constexpr std::string_view kBasicScheme = "Basic";
// Sent with the 401 for missing credentials.
inline constexpr std::string_view kWwwAuthenticateHeader = "WWW-Authenticate";
inline constexpr std::string_view kWwwAuthenticate = "Basic realm=\"Enter credentials\"";

// A header with its value.
struct HeaderField {
    std::string_view name;
    std::string_view value;
};
// The headers the CORS step adds to every answer that passes through it, in this order.
inline constexpr HeaderField kCorsHeaders[] = {{"Access-Control-Allow-Origin", "*"},
                                               {"Access-Control-Allow-Credentials", "true"},
                                               {"Access-Control-Allow-Headers", "*"},
                                               {"Access-Control-Allow-Methods", "*"},
                                               {"Access-Control-Expose-Headers", "*"}};
// The headers that make a POST stand for the method they name, looked up in this order (the first
// present and not empty counts).
inline constexpr std::string_view kMethodOverrideHeaders[] = {"X-HTTP-Method-Override", "X-HTTP-Method",
                                                              "X-METHOD-OVERRIDE"};

inline constexpr std::string_view kJsonCharset = "UTF-8";
inline constexpr std::string_view kContentTypeJson = "application/json; charset=UTF-8";
inline constexpr std::string_view kContentTypeText = "text/html; charset=utf-8";
inline constexpr std::string_view kContentTypeLatin1 = "text/html; charset=ISO-8859-1";
// The answers that only the list options give: their 400 messages.
inline constexpr std::string_view kContentTypePlain = "text/plain; charset=utf-8";
// A list in CSV, asked for by Accept or $format.
inline constexpr std::string_view kContentTypeCsv = "text/csv; charset=utf-8";
inline constexpr std::string_view kJsonMediaType = "application/json";

inline constexpr std::string_view kErrorPageTitle = "Error 500: Internal Server Error";
inline constexpr std::string_view kErrorPageHeading = "Internal Server Error";

// Answers of the HTTP layer itself to requests it cannot take in.
inline constexpr std::string_view kBadRequest = "Bad Request";
inline constexpr std::string_view kHeaderTooLarge = "Request Header Fields Too Large";
inline constexpr std::string_view kUriTooLong = "URI Too Long";
inline constexpr std::string_view kBodyTooLarge = "Payload Too Large";
inline constexpr std::string_view kNotImplemented = "Not Implemented";
// A plain-HTTP request sent to the HTTPS port, answered in plain HTTP before the connection closes.
inline constexpr std::string_view kHttpsOnly = "Bad Request: this port takes HTTPS only";

} // namespace http::texts
