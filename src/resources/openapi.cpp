// The OpenAPI document; see openapi.h.
//
// The document is assembled as a Boost.JSON tree (its objects keep their members in the order written)
// and then written by the service's own JSON writer, so that it is pure ASCII like every other JSON
// answer. Every text a client compares byte for byte (bodies, content types, header names and values)
// comes from the constants the handlers, the steps and the front answer with; the paths, their
// parameters and the resource a path serves come from the routes the router lists and the resources'
// declarations; the rules stated in prose are built from the same constants (the override headers, the
// methods the router knows). No resource is named here.
#include "resources/openapi.h"

#include "db/statements.h"
#include "http/auth.h"
#include "http/front.h"
#include "http/texts.h"
#include "resources/catalog.h"
#include "resources/controller.h"
#include "resources/integer.h"
#include "resources/texts.h"
#include "text/ascii.h"
#include "json/keys.h"
#include "json/writer.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace resources {
namespace {

namespace bj = boost::json;

// The names of the two security schemes in the document.
constexpr const char* kBasicSchemeName = "basicAuth";
constexpr const char* kQuerySchemeName = "authorizationQuery";

bj::string str(std::string_view text) {
    return bj::string(text.data(), text.size());
}

// "A, B or C" (with `last` "or").
std::string listing(std::span<const std::string_view> names, std::string_view last = "or") {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " " + std::string(last) + " " : ", ";
        out += names[i];
    }
    return out;
}

// `text` in double quotes.
std::string in_quotes(std::string_view text) {
    // Appended piece by piece: GCC 12 misreports `"\"" + std::string&&` (-Wrestrict).
    std::string out(1, '"');
    out.append(text).append(1, '"');
    return out;
}

// {"<content type>": {"schema": schema}}
bj::object content(std::string_view content_type, bj::object schema) {
    bj::object media;
    media["schema"] = std::move(schema);
    bj::object out;
    out[content_type] = std::move(media);
    return out;
}

bj::object text_content(bj::object schema) {
    return content(http::texts::kContentTypeText, std::move(schema));
}

bj::object constant_text(std::string_view text) {
    return {{"type", "string"}, {"const", str(text)}};
}

bj::object response(std::string_view description, bj::object body = {}) {
    bj::object out{{"description", str(description)}};
    if (!body.empty()) out["content"] = std::move(body);
    return out;
}

// `text` as a regular expression that matches it literally.
std::string regex_literal(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

bj::object reference(std::string_view component) {
    return {{"$ref", str(std::string("#/components/responses/") + std::string(component))}};
}

// The names of the parameter segments of a route path: "/a/:id" -> {"id"}.
std::vector<std::string_view> parameter_names(std::string_view path) {
    std::vector<std::string_view> names;
    for (std::size_t at = path.find("/:"); at != std::string_view::npos; at = path.find("/:", at + 1)) {
        const auto end = path.find('/', at + 2);
        names.push_back(path.substr(at + 2, end == std::string_view::npos ? end : end - at - 2));
    }
    return names;
}

// "/a/:id" -> "/a/{id}"
std::string template_path(std::string_view path) {
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == ':' && i > 0 && path[i - 1] == '/') {
            const auto end = path.find('/', i);
            const auto name = path.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
            out += '{';
            out += name;
            out += '}';
            i = end == std::string_view::npos ? path.size() : end;
        } else {
            out += path[i++];
        }
    }
    return out;
}

// The 500 answers any route may give; `database` adds the one of a handler that cannot reach the
// database, and the error page of a failed list, shown for `list_path` when there is a list.
bj::object server_error(bool database, std::optional<std::string_view> list_path) {
    bj::object examples;
    if (database) {
        examples["connection"] = {{"summary", "The database cannot be reached"},
                                  {"value", str(texts::kConnectionFailed)}};
        if (list_path)
            examples["errorPage"] = {
                {"summary", "A list the database failed to answer (its cause is logged)"},
                {"value", str(http::error_page(texts::kListFailed, *list_path))}};
    }
    examples["credentials"] = {
        {"summary", std::string(http::texts::kBasicScheme) + " credentials without \":\""},
        {"value", str(http::list_index_message(1))}};
    bj::object text{{"schema", {{"type", "string"}}}, {"examples", std::move(examples)}};
    bj::object busy{{"schema", constant_text(http::texts::kTooManyRequests)}};
    bj::object body;
    body[http::texts::kContentTypeText] = std::move(text);
    body[http::texts::kContentTypeLatin1] = std::move(busy);
    std::string description = "Internal failure. Credentials whose decoded text has no \":\" answer " +
                              in_quotes(http::texts::kListIndexOutOfBounds) +
                              " with the index of the first missing piece; a failure no other answer covers "
                              "(such as a malformed percent escape in the query or a path key) answers an "
                              "HTML error page titled " +
                              in_quotes(http::texts::kErrorPageTitle) +
                              "; while the most requests allowed are already in processing, the answer is " +
                              in_quotes(http::texts::kTooManyRequests) + " as " +
                              in_quotes(http::texts::kContentTypeLatin1) + ", without CORS headers.";
    if (database)
        description += " Handlers that use the database answer " + in_quotes(texts::kConnectionFailed) +
                       " when it cannot be reached, and a list the database refuses answers the error page.";
    return response(description, std::move(body));
}

bj::object unauthorized() {
    bj::array texts{str(http::texts::kAuthorizationNotFound), str(http::texts::kInvalidAuthorizationType),
                    str(http::texts::kUnauthorized)};
    auto out = response("Credentials missing (" + in_quotes(http::texts::kAuthorizationNotFound) + ", with " +
                            std::string(http::texts::kWwwAuthenticateHeader) + "), not of the " +
                            std::string(http::texts::kBasicScheme) + " scheme (" +
                            in_quotes(http::texts::kInvalidAuthorizationType) + "), or not accepted (" +
                            in_quotes(http::texts::kUnauthorized) + ").",
                        text_content({{"type", "string"}, {"enum", std::move(texts)}}));
    bj::object header{{"description", "Only with " + in_quotes(http::texts::kAuthorizationNotFound) + "."},
                      {"schema", constant_text(http::texts::kWwwAuthenticate)}};
    bj::object headers;
    headers[http::texts::kWwwAuthenticateHeader] = std::move(header);
    out["headers"] = std::move(headers);
    return out;
}

bj::object components(std::optional<std::string_view> list_path) {
    bj::object schemes;
    schemes[kBasicSchemeName] = {
        {"type", "http"},
        {"scheme", "basic"},
        {"description", "The one user name and password the service's settings accept, compared exactly. "
                        "Neither can hold \":\"."}};
    schemes[kQuerySchemeName] = {
        {"type", "apiKey"},
        {"in", "query"},
        {"name", str(http::texts::kAuthorizationHeader)},
        {"description", "The same credentials text (" +
                            in_quotes(std::string(http::texts::kBasicScheme) + " ") +
                            " and the Base64 of user:password) as a query parameter, named in any case; read "
                            "only when the " +
                            std::string(http::texts::kAuthorizationHeader) + " header is missing or blank."}};

    bj::object responses;
    responses["Accepted"] =
        response("Accepted; nothing is stored or changed. Empty body (Content-Length 0, no "
                 "content type).");
    responses["InvalidJson"] =
        response("A body whose media type contains " + in_quotes(http::texts::kJsonMediaType) +
                     " and that does not parse as one JSON value (an empty body included); given before the "
                     "credentials are checked, without CORS headers.",
                 text_content(constant_text(http::texts::kInvalidJson)));
    responses["Unauthorized"] = unauthorized();
    responses["NotFound"] = response(
        "Any path not listed in this document, and, on a path with a parameter, a method it does not "
        "list that is one of " +
            listing(http::kKnownMethods) + "; the connection is closed after this answer.",
        text_content(constant_text(http::texts::kNotFound)));
    responses["MethodNotAllowed"] =
        response("A method this path does not list; for a POST, the method its " +
                     listing(http::texts::kMethodOverrideHeaders) + " header names (the first present).",
                 text_content(constant_text(http::texts::kMethodNotAllowed)));
    responses["ServerError"] = server_error(false, list_path);
    responses["DatabaseServerError"] = server_error(true, list_path);

    bj::object out;
    out["securitySchemes"] = std::move(schemes);
    out["responses"] = std::move(responses);
    return out;
}

bj::array security() {
    bj::object basic, query;
    basic[kBasicSchemeName] = bj::array{};
    query[kQuerySchemeName] = bj::array{};
    return {std::move(basic), std::move(query)};
}

bj::object operation(std::string_view id, std::string_view tag, std::string_view summary,
                     std::string_view description) {
    bj::object out{{"operationId", str(id)}, {"tags", bj::array{str(tag)}}, {"summary", str(summary)}};
    if (!description.empty()) out["description"] = str(description);
    return out;
}

void add_responses(bj::object& op, bj::object specific, bool database, bool post = false) {
    bj::object responses = std::move(specific);
    responses["401"] = reference("Unauthorized");
    if (post) responses["405"] = reference("MethodNotAllowed");
    responses["500"] = reference(database ? "DatabaseServerError" : "ServerError");
    op["security"] = security();
    op["responses"] = std::move(responses);
}

// The parameters of the route path `path` ("/a/:id": id), each described by `description`.
bj::array path_parameters(std::string_view path, std::string_view description) {
    bj::array out;
    for (const auto name : parameter_names(path))
        out.push_back(bj::object{{"name", str(name)},
                                 {"in", "path"},
                                 {"required", true},
                                 {"description", str(description)},
                                 {"schema", {{"type", "string"}}}});
    return out;
}

// Bodies of POST and PUT are not read; one that claims to be JSON must be JSON.
bj::object ignored_body() {
    bj::object any;
    any[http::texts::kJsonMediaType] = {{"schema", bj::object{}}};
    return {{"required", false},
            {"description", "Not read. A body whose media type contains " +
                                in_quotes(http::texts::kJsonMediaType) + " must be valid JSON."},
            {"content", std::move(any)}};
}

constexpr std::string_view kFilterRule =
    "Each query parameter named exactly (case included) after one of the filters compares that column with "
    "the value in upper case: by equality, so without regard to case, or, when the value holds \"*\", by "
    "pattern (LIKE), each \"*\" standing for any run of characters; in a pattern \"%\", \"_\" and brackets "
    "keep the database's meaning, in an equality every character is literal. An empty value compares with "
    "empty text. All filters given must hold; other parameters are ignored. Members of the row objects are "
    "the column names with blanks removed, in lower case, \"_x\" becoming \"X\"; strings are pure ASCII, "
    "other characters escaped as \\uXXXX.";

bj::object list_operation(const Resource& resource) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    std::string about = "Rows of " + std::string(resource.table);
    if (resource.view)
        about += " (a selection of its own), duplicates removed, ordered by " +
                 std::string(resource.order_desc) + " descending";
    if (!resource.withheld.empty()) {
        about += ", every column but";
        for (std::size_t i = 0; i < resource.withheld.size(); ++i)
            about += (i == 0 ? " " : " and ") + std::string(resource.withheld[i]);
    }
    about += ". At most " + std::to_string(db::kMaxRows) + " rows, without paging; when more match, ";
    about += resource.view ? "the first in that order." : "which come back is the database's choice.";
    about += " ";
    about += kFilterRule;

    auto op = operation("list_" + id, resource.name, "List " + std::string(resource.name), about);
    bj::array parameters;
    for (const auto filter : resource.filters) {
        const std::string member = json::member_key(filter);
        parameters.push_back(
            bj::object{{"name", str(filter)},
                       {"in", "query"},
                       {"description",
                        str("Filters on " + std::string(filter) + " (row member \"" + member +
                            "\"): equal without regard to case, or a pattern when the value holds \"*\".")},
                       {"schema", {{"type", "string"}}}});
    }
    op["parameters"] = std::move(parameters);

    bj::object rows{{"type", "array"},
                    {"minItems", 1},
                    {"maxItems", db::kMaxRows},
                    {"items", {{"type", "object"}, {"description", "One row: a member per column."}}}};
    bj::object responses;
    responses["200"] =
        response("The matching rows.", content(http::texts::kContentTypeJson, std::move(rows)));
    responses["404"] = response("No row matches; the connection is closed after this answer.",
                                text_content(constant_text(texts::kNoRecords)));
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object delete_operation(const Resource& resource, std::string_view path) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    const std::string refused =
        std::string(texts::kDeleteError) + std::string(resource.name) + std::string(texts::kDeleteErrorEnd);
    bj::object responses;
    if (resource.key.empty()) {
        auto op =
            operation("delete_" + id, resource.name,
                      "Refused: nothing can be deleted from " + std::string(resource.name),
                      "Every delete answers 400 \"" + refused + "\" followed by the database's refusal.");
        op["parameters"] = path_parameters(path, "Not read.");
        responses["400"] = response(
            "Always.", text_content({{"type", "string"},
                                     {"pattern", str("^" + regex_literal(refused) + "[\\s\\S]*$")}}));
        add_responses(op, std::move(responses), true);
        return op;
    }
    const std::string key(resource.key);
    auto op =
        operation("delete_" + id, resource.name, "Delete from " + std::string(resource.name) + " by key",
                  "Deletes the rows of " + std::string(resource.table) + " whose " + key +
                      " equals the key. A key that no row holds is answered like a deletion.");
    op["parameters"] = path_parameters(
        path, "The key: a 32-bit signed integer, in decimal or in hexadecimal introduced by \"$\", \"x\" or "
              "\"0x\"; blanks before it and a sign are allowed.");

    bj::object properties;
    properties[key] = {{"type", "string"},
                       {"pattern", "^-?[0-9]+$"},
                       {"description", "The key in decimal digits (\"0x1F\" gives \"31\")."}};
    bj::object echo{{"type", "object"},
                    {"properties", std::move(properties)},
                    {"required", bj::array{str(key)}},
                    {"additionalProperties", false}};
    responses["200"] = response("Deleted (or no row held the key).",
                                content(http::texts::kContentTypeJson, std::move(echo)));

    bj::object examples;
    examples["conversion"] = {{"summary", "A key that is not an integer"},
                              {"value", str(conversion_message("abc"))}};
    examples["refused"] = {{"summary", "The database refused the delete"},
                           {"value", str(refused + "FOREIGN KEY constraint failed")}};
    bj::object text{{"schema",
                     {{"type", "string"},
                      {"pattern", str("^(" + regex_literal(texts::kNotAnInteger) + "[\\s\\S]*" +
                                      regex_literal(texts::kNotAnIntegerEnd) + "|" + regex_literal(refused) +
                                      "[\\s\\S]*)$")}}},
                    {"examples", std::move(examples)}};
    bj::object body;
    body[http::texts::kContentTypeText] = std::move(text);
    responses["400"] = response("The key is not an integer (" + in_quotes(conversion_message("<key>")) +
                                    ", the key HTML-escaped), or the database refused the delete (" +
                                    in_quotes(refused) + " followed by its message).",
                                std::move(body));
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object accepted_operation(const Resource& resource, Operation kind, std::string_view path) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    const bool insert = kind == Operation::insert;
    auto op = operation((insert ? "insert_" : "update_") + id, resource.name,
                        (insert ? "Insert into " : "Update in ") + std::string(resource.name) +
                            ": accepted, does nothing",
                        "");
    if (const auto parameters = path_parameters(path, "Not read."); !parameters.empty())
        op["parameters"] = parameters;
    op["requestBody"] = ignored_body();
    bj::object responses;
    responses["200"] = reference("Accepted");
    responses["400"] = reference("InvalidJson");
    add_responses(op, std::move(responses), false, insert);
    return op;
}

bj::object resource_operation(const Resource& resource, Operation kind, std::string_view path) {
    switch (kind) {
    case Operation::list:
        return list_operation(resource);
    case Operation::remove:
        return delete_operation(resource, path);
    case Operation::insert:
    case Operation::update:
        break;
    }
    return accepted_operation(resource, kind, path);
}

bj::object ping_operation() {
    auto op = operation("ping", "Service", "Health probe", "");
    bj::object responses;
    responses["200"] = response("The service is up.", text_content(constant_text(http::texts::kPong)));
    add_responses(op, std::move(responses), false);
    return op;
}

bj::object document_operation() {
    auto op = operation("openapi", "Service", "This document", "");
    bj::object responses;
    responses["200"] = response("The OpenAPI document of the service.",
                                content(http::texts::kContentTypeJson, {{"type", "object"}}));
    add_responses(op, std::move(responses), false);
    return op;
}

// The resource and the operation a registered route serves, as the resources declare their routes.
struct ServedOperation {
    const Resource* resource;
    Operation operation;
};
std::optional<ServedOperation> resource_route_of(const http::RegisteredRoute& route) {
    for (const auto* resource : catalog())
        for (const auto& resource_route : resource_routes())
            if (route.method == resource_route.method && route.path == route_path(*resource, resource_route))
                return ServedOperation{resource, resource_route.operation};
    return std::nullopt;
}

// The operation of one registered route, from whatever declares it.
bj::object describe(const http::RegisteredRoute& route) {
    if (const auto served = resource_route_of(route))
        return resource_operation(*served->resource, served->operation, route.path);
    if (route.method == "GET" && route.path == http::texts::kPingPath) return ping_operation();
    if (route.method == "GET" && route.path == kOpenApiPath) return document_operation();
    throw std::logic_error("the OpenAPI document has no description of the route " + route.method + " " +
                           route.path);
}

// The path of the first list among `routes`, if any.
std::optional<std::string_view> first_list_path(std::span<const http::RegisteredRoute> routes) {
    for (const auto& route : routes)
        if (const auto served = resource_route_of(route); served && served->operation == Operation::list)
            return route.path;
    return std::nullopt;
}

std::string info_description(std::span<const http::RegisteredRoute> routes) {
    namespace texts = http::texts;
    const std::string authorization(texts::kAuthorizationHeader);
    std::string d =
        "The ERP's data as JSON: lists with query-string filters and deletes by key. Every request "
        "needs HTTP " +
        std::string(texts::kBasicScheme) + " credentials, in the " + authorization +
        " header or, when that is missing or blank, in a query parameter named " + authorization +
        ". Answers carry the CORS headers ";
    for (std::size_t i = 0; i < std::size(texts::kCorsHeaders); ++i) {
        if (i > 0) d += ", ";
        d += std::string(texts::kCorsHeaders[i].name) + ": " + std::string(texts::kCorsHeaders[i].value);
    }
    d += " (but for the answers that say they come without them); OPTIONS on any path answers 204 without "
         "credentials. A POST carrying " +
         listing(texts::kMethodOverrideHeaders) + " is handled as the method that header names. ";
    d += "Paths are case-sensitive; empty segments are ignored";
    for (const auto& route : routes)
        if (route.path != "/") {
            const auto example = template_path(route.path);
            d += ", so " + in_quotes(example + "/") + " is " + in_quotes(example);
            break;
        }
    d += ". A path not listed here answers 404 " + in_quotes(texts::kNotFound) +
         ", a method not listed for a path 405 " + in_quotes(texts::kMethodNotAllowed) +
         " (on a path with a parameter, 404 for " + listing(http::kKnownMethods) +
         "). Plain-text answers are sent as " + in_quotes(texts::kContentTypeText) + ", JSON answers as " +
         in_quotes(texts::kContentTypeJson) + ".";
    d += "\n\nThis document is generated by the service from its own code: the paths and methods are the "
         "routes its router serves; each resource's operations, parameters, row bound and answers come from "
         "the resource's declaration; every answer text, content type, header name and header value, and the "
         "rules above (headers, methods), are the constants the service itself answers and routes with.";
    return d;
}

void write(json::Writer& writer, const bj::value& value) {
    switch (value.kind()) {
    case bj::kind::object:
        writer.begin_object();
        for (const auto& member : value.get_object()) {
            writer.key(std::string_view(member.key().data(), member.key().size()));
            write(writer, member.value());
        }
        writer.end_object();
        break;
    case bj::kind::array:
        writer.begin_array();
        for (const auto& element : value.get_array())
            write(writer, element);
        writer.end_array();
        break;
    case bj::kind::string:
        writer.string(std::string_view(value.get_string().data(), value.get_string().size()));
        break;
    case bj::kind::int64:
        writer.integer(value.get_int64());
        break;
    case bj::kind::uint64:
        writer.integer(static_cast<std::int64_t>(value.get_uint64()));
        break;
    case bj::kind::double_:
        writer.number(value.get_double());
        break;
    case bj::kind::bool_:
        writer.boolean(value.get_bool());
        break;
    case bj::kind::null:
        writer.null();
        break;
    }
}

} // namespace

std::string openapi_document(std::span<const http::RegisteredRoute> routes, std::string_view version) {
    bj::object paths;
    for (const auto& route : routes) {
        auto& item = paths[template_path(route.path)];
        if (!item.is_object()) item = bj::object{};
        item.get_object()[text::ascii_lower(route.method)] = describe(route);
    }
    bj::object info{
        {"title", "WinZorvelAPI"}, {"version", str(version)}, {"description", str(info_description(routes))}};
    bj::object document{{"openapi", "3.1.0"}, {"info", std::move(info)}};
    document["security"] = security();
    document["paths"] = std::move(paths);
    document["components"] = components(first_list_path(routes));

    std::string text;
    {
        json::Writer writer(text);
        write(writer, document);
    }
    return text;
}

void register_openapi(http::Router& router, std::string_view version) {
    // The route is registered first, so that the document lists it too; the text is made right after and
    // only read from then on.
    auto document = std::make_shared<std::string>();
    router.add("GET", kOpenApiPath,
               [document](const http::Request&, http::Response& response) { response.send_json(*document); });
    *document = openapi_document(router.routes(), version);
}

} // namespace resources
