// The OpenAPI 3.1 document of the service, served at GET /openapi.json.
//
// It is generated from what the router serves: every registered method and path becomes one operation,
// described from the resource declaration behind it (filters as query parameters, the key, the row
// bound, the texts of the answers) or, for the health probe and the document itself, from what they
// answer. A route that nothing here describes stops the service at creation, so the document can neither
// miss a route nor describe one that is not served.
#pragma once

#include "http/router.h"

#include <span>
#include <string>
#include <string_view>

namespace resources {

inline constexpr std::string_view kOpenApiPath = "/openapi.json";

// The document describing `routes` (as http::Router::routes() lists them) for the program `version`, as
// compact, pure-ASCII JSON text. Throws std::logic_error naming a route it has no description for.
std::string openapi_document(std::span<const http::RegisteredRoute> routes, std::string_view version);

// Registers GET kOpenApiPath, answering the document of every route registered so far and of itself, made
// once, here. Call it after every other route.
void register_openapi(http::Router& router, std::string_view version);

} // namespace resources
