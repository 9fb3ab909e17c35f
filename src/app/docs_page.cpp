// The API reference page and its files; see docs_page.h.
#include "app/docs_page.h"

#include "http/texts.h"
#include "text/split.h"
#include "text/trim.h"

#include <map>
#include <memory>
#include <string>

namespace app {
namespace {

constexpr std::string_view kContentTypeJavaScript = "text/javascript; charset=utf-8";
constexpr std::string_view kContentTypeCss = "text/css; charset=utf-8";
constexpr std::string_view kContentTypePng = "image/png";

// A file ready to be answered: where its bytes are, and the headers that go with them. The bytes stay
// where the program holds them, and are put together for each answer (a copy that every answer makes
// anyway), so that the 2 MB take no memory of their own while nobody opens the page.
struct Served {
    std::span<const std::string_view> chunks;
    std::size_t size = 0;
    std::string_view content_type;
    std::string etag;
    std::string_view cache_control;
};

Served served(const DocsFile& file, std::string_view cache_control) {
    Served out;
    out.chunks = file.chunks;
    for (const auto chunk : file.chunks)
        out.size += chunk.size();
    out.content_type = docs_content_type(file.name);
    out.etag.append(1, '"').append(file.hash).append(1, '"');
    out.cache_control = cache_control;
    return out;
}

void answer(const Served& file, const http::Request& request, http::Response& response) {
    response.add_header("Content-Security-Policy", std::string(kDocsContentSecurityPolicy));
    response.add_header("X-Content-Type-Options", "nosniff");
    response.add_header("Cache-Control", std::string(file.cache_control));
    response.add_header("ETag", file.etag);
    if (none_match(request.header("If-None-Match"), file.etag)) {
        response.status = 304;
        return;
    }
    std::string bytes;
    bytes.reserve(file.size);
    for (const auto chunk : file.chunks)
        bytes.append(chunk);
    response.send_bytes(std::move(bytes), file.content_type);
}

} // namespace

std::string_view docs_content_type(std::string_view name) {
    if (name.empty() || name.ends_with(".html")) return http::texts::kContentTypeText;
    if (name.ends_with(".js")) return kContentTypeJavaScript;
    if (name.ends_with(".css")) return kContentTypeCss;
    if (name.ends_with(".png")) return kContentTypePng;
    return http::texts::kContentTypePlain;
}

bool none_match(std::string_view if_none_match, std::string_view etag) {
    for (const std::string_view item : text::split(if_none_match, ',')) {
        auto tag = text::trim(item, text::kListBlanks);
        if (tag == "*") return true;
        if (tag.starts_with("W/")) tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

void register_docs_page(http::Router& router) {
    auto page = std::make_shared<const Served>(served(docs_page(), kDocsPageCacheControl));
    router.add("GET", http::texts::kDocsPath, [page](const http::Request& request, http::Response& response) {
        answer(*page, request, response);
    });
    auto files = std::make_shared<std::map<std::string, Served, std::less<>>>();
    for (const auto& file : docs_files())
        files->emplace(std::string(file.name), served(file, kDocsFileCacheControl));
    // On a worker: the compression step compresses the largest of them (1.8 MB) in some tens of
    // milliseconds, which an I/O thread would otherwise spend away from its connections.
    router.add(
        "GET", http::with_parameter(http::texts::kDocsPath, "file"),
        [files = std::shared_ptr<const std::map<std::string, Served, std::less<>>>(std::move(files))](
            const http::Request& request, http::Response& response) {
            const auto found = files->find(request.param("file"));
            if (found == files->end()) return response.send(404, http::texts::kNotFound);
            answer(found->second, request, response);
        },
        http::Blocking::yes);
}

} // namespace app
