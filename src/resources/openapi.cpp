// The OpenAPI document; see openapi.h.
//
// The document is assembled as a Boost.JSON tree (its objects keep their members in the order written)
// and then written by the service's own JSON writer, so that it is pure ASCII like every other JSON
// answer. Every text a client compares byte for byte (bodies, content types, header values) comes from
// the constants the handlers and the front answer with.
#include "resources/openapi.h"

#include "db/statements.h"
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
#include <stdexcept>

namespace resources {
namespace {

namespace bj = boost::json;

constexpr const char* kBasicScheme = "basicAuth";
constexpr const char* kQueryScheme = "authorizationQuery";

bj::string str(std::string_view text) {
    return bj::string(text.data(), text.size());
}

std::string json_content_type() {
    return std::string(http::texts::kContentTypeJson);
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

// "/bancos/:id" -> "/bancos/{id}"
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
// database, and the error page of a failed list.
bj::object server_error(bool database) {
    bj::object examples;
    if (database) {
        examples["connection"] = {{"summary", "The database cannot be reached"},
                                  {"value", str(texts::kConnectionFailed)}};
        examples["errorPage"] = {{"summary", "A list the database failed to answer (its cause is logged)"},
                                 {"value", str(http::error_page(texts::kListFailed, "/bancos"))}};
    }
    const std::string_view index_text = http::texts::kListIndexOutOfBounds;
    const auto placeholder = index_text.find("%d");
    std::string credentials(index_text.substr(0, placeholder));
    credentials += '1';
    credentials += index_text.substr(placeholder + 2);
    examples["credentials"] = {{"summary", "Basic credentials without \":\""}, {"value", str(credentials)}};
    bj::object text{{"schema", {{"type", "string"}}}, {"examples", std::move(examples)}};
    bj::object busy{{"schema", constant_text(http::texts::kTooManyRequests)}};
    bj::object body;
    body[http::texts::kContentTypeText] = std::move(text);
    body[http::texts::kContentTypeLatin1] = std::move(busy);
    std::string description =
        "Internal failure. Credentials whose decoded text has no \":\" answer \"List index out of bounds "
        "(%d)\" with the index of the first missing piece; a failure no other answer covers (such as a "
        "malformed percent escape in the query or a path key) answers an HTML error page titled \"";
    description += http::texts::kErrorPageTitle;
    description += "\"; while the most requests allowed are already in processing, the answer is \"";
    description += http::texts::kTooManyRequests;
    description += "\" in ISO-8859-1, without CORS headers.";
    if (database) {
        description += " Handlers that use the database answer \"";
        description += texts::kConnectionFailed;
        description += "\" when it cannot be reached, and a list the database refuses answers the error "
                       "page.";
    }
    return response(description, std::move(body));
}

bj::object unauthorized() {
    bj::array texts{str(http::texts::kAuthorizationNotFound), str(http::texts::kInvalidAuthorizationType),
                    str(http::texts::kUnauthorized)};
    auto out = response("Credentials missing (\"" + std::string(http::texts::kAuthorizationNotFound) +
                            "\", with WWW-Authenticate), not of the Basic scheme (\"" +
                            std::string(http::texts::kInvalidAuthorizationType) + "\"), or not accepted (\"" +
                            std::string(http::texts::kUnauthorized) + "\").",
                        text_content({{"type", "string"}, {"enum", std::move(texts)}}));
    bj::object header{
        {"description", "Only with \"" + std::string(http::texts::kAuthorizationNotFound) + "\"."},
        {"schema", constant_text(http::texts::kWwwAuthenticate)}};
    bj::object headers;
    headers["WWW-Authenticate"] = std::move(header);
    out["headers"] = std::move(headers);
    return out;
}

bj::object components() {
    bj::object schemes;
    schemes[kBasicScheme] = {{"type", "http"},
                             {"scheme", "basic"},
                             {"description", "The user name and password of the settings ApiUser and "
                                             "ApiPassword, compared exactly. Neither can hold \":\"."}};
    schemes[kQueryScheme] = {
        {"type", "apiKey"},
        {"in", "query"},
        {"name", "Authorization"},
        {"description", "The same credentials text (\"Basic \" and the Base64 of user:password) as a query "
                        "parameter, named in any case; read only when the Authorization header is missing "
                        "or blank."}};

    bj::object responses;
    responses["Accepted"] =
        response("Accepted; nothing is stored or changed. Empty body (Content-Length 0, no "
                 "content type).");
    responses["InvalidJson"] =
        response("A body whose media type contains \"application/json\" and that does not "
                 "parse as one JSON value (an empty body included); given before the "
                 "credentials are checked, without CORS headers.",
                 text_content(constant_text(http::texts::kInvalidJson)));
    responses["Unauthorized"] = unauthorized();
    responses["NotFound"] =
        response("Any path not listed in this document, and a path with a key for a method it does not list "
                 "(GET, POST, HEAD, PATCH); the connection is closed after this answer.",
                 text_content(constant_text(http::texts::kNotFound)));
    responses["MethodNotAllowed"] =
        response("A method this path does not list; for a POST, the method its X-HTTP-Method-Override, "
                 "X-HTTP-Method or X-METHOD-OVERRIDE header names.",
                 text_content(constant_text(http::texts::kMethodNotAllowed)));
    responses["ServerError"] = server_error(false);
    responses["DatabaseServerError"] = server_error(true);

    bj::object out;
    out["securitySchemes"] = std::move(schemes);
    out["responses"] = std::move(responses);
    return out;
}

bj::array security() {
    bj::object basic, query;
    basic[kBasicScheme] = bj::array{};
    query[kQueryScheme] = bj::array{};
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

bj::object key_parameter(std::string_view description) {
    return {{"name", "id"},
            {"in", "path"},
            {"required", true},
            {"description", str(description)},
            {"schema", {{"type", "string"}}}};
}

// Bodies of POST and PUT are not read; one that claims to be JSON must be JSON.
bj::object ignored_body() {
    bj::object any;
    any["application/json"] = {{"schema", bj::object{}}};
    return {{"required", false},
            {"description", "Not read. A body whose media type contains \"application/json\" must be valid "
                            "JSON."},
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
    responses["200"] = response("The matching rows.", content(json_content_type(), std::move(rows)));
    responses["404"] = response("No row matches; the connection is closed after this answer.",
                                text_content(constant_text(texts::kNoRecords)));
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object delete_operation(const Resource& resource) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    const std::string refused =
        std::string(texts::kDeleteError) + std::string(resource.name) + std::string(texts::kDeleteErrorEnd);
    bj::object responses;
    if (resource.key.empty()) {
        auto op =
            operation("delete_" + id, resource.name,
                      "Refused: nothing can be deleted from " + std::string(resource.name),
                      "Every delete answers 400 \"" + refused + "\" followed by the database's refusal.");
        op["parameters"] = bj::array{key_parameter("Not read.")};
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
    op["parameters"] = bj::array{key_parameter(
        "The key: a 32-bit signed integer, in decimal or in hexadecimal introduced by \"$\", \"x\" or "
        "\"0x\"; blanks before it and a sign are allowed.")};

    bj::object properties;
    properties[key] = {{"type", "string"},
                       {"pattern", "^-?[0-9]+$"},
                       {"description", "The key in decimal digits (\"0x1F\" gives \"31\")."}};
    bj::object echo{{"type", "object"},
                    {"properties", std::move(properties)},
                    {"required", bj::array{str(key)}},
                    {"additionalProperties", false}};
    responses["200"] =
        response("Deleted (or no row held the key).", content(json_content_type(), std::move(echo)));

    bj::object examples;
    examples["conversion"] = {{"summary", "A key that is not an integer"},
                              {"value", str(conversion_message("abc"))}};
    examples["refused"] = {{"summary", "The database refused the delete"},
                           {"value", str(refused + "FOREIGN KEY constraint failed")}};
    bj::object text{{"schema",
                     {{"type", "string"},
                      {"pattern", str("^('[\\s\\S]*' is not a valid integer value for Integer type|" +
                                      regex_literal(refused) + "[\\s\\S]*)$")}}},
                    {"examples", std::move(examples)}};
    bj::object body;
    body[http::texts::kContentTypeText] = std::move(text);
    responses["400"] =
        response("The key is not an integer (\"'<key>' is not a valid integer value for Integer "
                 "type\"), or the database refused the delete (\"" +
                     refused + "\" followed by its message).",
                 std::move(body));
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object accepted_operation(const Resource& resource, Operation kind) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    const bool insert = kind == Operation::insert;
    auto op = operation((insert ? "insert_" : "update_") + id, resource.name,
                        (insert ? "Insert into " : "Update in ") + std::string(resource.name) +
                            ": accepted, does nothing",
                        "");
    if (!insert) op["parameters"] = bj::array{key_parameter("Not read.")};
    op["requestBody"] = ignored_body();
    bj::object responses;
    responses["200"] = reference("Accepted");
    responses["400"] = reference("InvalidJson");
    add_responses(op, std::move(responses), false, insert);
    return op;
}

bj::object resource_operation(const Resource& resource, Operation kind) {
    switch (kind) {
    case Operation::list:
        return list_operation(resource);
    case Operation::remove:
        return delete_operation(resource);
    case Operation::insert:
    case Operation::update:
        break;
    }
    return accepted_operation(resource, kind);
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
    responses["200"] =
        response("The OpenAPI document of the service.", content(json_content_type(), {{"type", "object"}}));
    add_responses(op, std::move(responses), false);
    return op;
}

// The operation of one registered route, from whatever declares it.
bj::object describe(const http::RegisteredRoute& route) {
    for (const auto* resource : catalog())
        for (const auto& resource_route : resource_routes())
            if (route.method == resource_route.method && route.path == route_path(*resource, resource_route))
                return resource_operation(*resource, resource_route.operation);
    if (route.method == "GET" && route.path == http::texts::kPingPath) return ping_operation();
    if (route.method == "GET" && route.path == kOpenApiPath) return document_operation();
    throw std::logic_error("the OpenAPI document has no description of the route " + route.method + " " +
                           route.path);
}

std::string info_description() {
    std::string d =
        "The ERP's data as JSON: lists with query-string filters and deletes by key. Every request needs "
        "HTTP "
        "Basic credentials, in the Authorization header or, when that is missing or blank, in a query "
        "parameter named Authorization. Answers carry open CORS headers (Access-Control-Allow-Origin, "
        "-Credentials, -Headers, -Methods and -Expose-Headers), except the 400 for a body that is not JSON "
        "and the 500 of a busy service; OPTIONS on any path answers 204 without credentials. A POST "
        "carrying X-HTTP-Method-Override, X-HTTP-Method or X-METHOD-OVERRIDE is handled as the method that "
        "header names. Paths are case-sensitive; empty segments are ignored, so \"/bancos/\" is \"/bancos\". "
        "A path not listed here answers 404 \"";
    d += http::texts::kNotFound;
    d += "\", a method not listed for a path 405 \"";
    d += http::texts::kMethodNotAllowed;
    d += "\" (on a path with a key, GET, POST, HEAD and PATCH answer 404). Plain-text answers are sent as \"";
    d += http::texts::kContentTypeText;
    d += "\", JSON answers as \"" + json_content_type() + "\".";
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
        {"title", "WinZorvelAPI"}, {"version", str(version)}, {"description", str(info_description())}};
    bj::object document{{"openapi", "3.1.0"}, {"info", std::move(info)}};
    document["security"] = security();
    document["paths"] = std::move(paths);
    document["components"] = components();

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
