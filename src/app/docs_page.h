// GET /docs: an interactive reference of the service's own OpenAPI document (GET /openapi.json), made
// with Swagger UI's static distribution, whose files the program holds and serves itself (compiled in by
// cmake/embed-docs.cmake from web/docs and the npm package web/docs/package-lock.json pins), so the page
// needs nothing but the service: no other origin, no internet.
//
// The page and its files sit behind the authentication step like every route: a browser asks for the
// credentials when the page is opened, and then sends them with the document's and the page's own calls.
// A client with rights of its own needs GET /docs (which covers the files below it) to open the page and
// GET /openapi.json to read the document on it; every other call it makes from the page is checked
// against its rights as ever.
//
// Every answer carries a Content-Security-Policy that lets the page load, connect to and run only what
// the service itself serves (and the library's own inline images, data: URIs, which fetch nothing),
// and an ETag: a request whose If-None-Match names it gets 304 without a body. The files below /docs/
// are named after their contents, so they are kept by the browser for a year and never asked again
// (Cache-Control immutable); the page itself is checked again each time (no-cache), and is small. Large
// files are compressed by the compression step as any answer is.
#pragma once

#include "http/router.h"

#include <span>
#include <string_view>

namespace app {

inline constexpr std::string_view kDocsContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
inline constexpr std::string_view kDocsFileCacheControl = "private, max-age=31536000, immutable";
inline constexpr std::string_view kDocsPageCacheControl = "private, no-cache";

// One file of the page, as the build wrote it (the generated docs_files.cpp).
struct DocsFile {
    std::string_view name;                    // below /docs/: "swagger-ui.<hash>.css"; "" for the page
    std::span<const std::string_view> chunks; // its bytes, in pieces
    std::string_view hash;                    // of its bytes, hexadecimal: its ETag's value
};
DocsFile docs_page();
std::span<const DocsFile> docs_files();
std::string_view docs_library_version();

// The content type a file of the page is served as, by its name's extension.
std::string_view docs_content_type(std::string_view name);

// Whether an If-None-Match header's value names the entity tag `etag` ("\"<hash>\""): one of its
// comma-separated tags, compared weakly (a W/ before it is ignored), or "*".
bool none_match(std::string_view if_none_match, std::string_view etag);

// Registers GET /docs, the page, and GET /docs/:file, its files.
void register_docs_page(http::Router& router);

} // namespace app
