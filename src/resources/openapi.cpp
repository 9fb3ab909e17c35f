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

#include "auth/step.h"
#include "db/query.h"
#include "http/front.h"
#include "http/texts.h"
#include "resources/catalog.h"
#include "resources/controller.h"
#include "resources/feed.h"
#include "resources/filter_parser.h"
#include "resources/integer.h"
#include "resources/options.h"
#include "resources/texts.h"
#include "text/ascii.h"
#include "json/keys.h"
#include "json/writer.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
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
// The key under which components() declares the query scheme and security() asks for it. OpenAPI
// ties a security requirement to its scheme by this name alone, so both places have to use the
// constant.
constexpr const char* kQuerySchemeName = "authorizationQuery";

// Built from pointer and length, so a view that does not end in a NUL, such as a substr or a path
// segment, is copied exactly. The result owns its bytes and can outlive `text`.
bj::string str(std::string_view text) {
    return bj::string(text.data(), text.size());
}

// "A, B or C" (with `last` "or").
std::string listing(std::span<const std::string_view> names, std::string_view last = "or") {
    // The last-name test comes before the comma test. With two names, i = 1 is already the last,
    // which gives "A or B" without a comma; with three, i = 1 adds ", " and i = 2 adds " or ". A
    // single name comes back alone, and an empty span gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Appended piece by piece: GCC 12 misreports `" " + std::string&&` (-Wrestrict).
        if (i > 0 && i + 1 == names.size())
            out.append(" ").append(last).append(" ");
        else if (i > 0)
            out.append(", ");
        out.append(names[i]);
    }
    return out;
}

// `text` in double quotes.
std::string in_quotes(std::string_view text) {
    // Appended piece by piece: GCC 12 misreports `"\"" + std::string&&` (-Wrestrict).
    std::string out(1, '"');
    // Quotes inside `text` are kept as they are, without escaping: the result is prose for a
    // description, and the JSON writer does the escaping when the document is written.
    out.append(text).append(1, '"');
    return out;
}

// {"<content type>": {"schema": schema}}
bj::object content(std::string_view content_type, bj::object schema) {
    // The result holds exactly one media type. A caller whose answer comes in more forms adds
    // members to the returned object, as list_operation does for CSV, or fills a body of its own,
    // as server_error does.
    bj::object media;
    media["schema"] = std::move(schema);
    bj::object out;
    out[content_type] = std::move(media);
    return out;
}

// Declares kContentTypeText, while other answers in the document are declared with
// kContentTypePlain. The two constants are not interchangeable here: a description has to use the
// one its handler sends.
bj::object text_content(bj::object schema) {
    return content(http::texts::kContentTypeText, std::move(schema));
}

// A schema that admits this one text and nothing else. It suits answers whose body never varies;
// where part of the text depends on the request or the database, the operations below use a
// pattern or an example instead.
bj::object constant_text(std::string_view text) {
    return {{"type", "string"}, {"const", str(text)}};
}

// An empty `body` leaves "content" out altogether, which is how OpenAPI says that an answer has no
// described body; the 304 answers and "Accepted" rely on it. "description" is written even so,
// because OpenAPI requires it of each response.
bj::object response(std::string_view description, bj::object body = {}) {
    bj::object out{{"description", str(description)}};
    if (!body.empty()) out["content"] = std::move(body);
    return out;
}

// `text` as a regular expression that matches it literally.
std::string regex_literal(std::string_view text) {
    // Each character with a meaning in a regular expression gets a backslash before it: "$skip"
    // becomes "\$skip" and "a.b" becomes "a\.b". "-" is not in the list, so the result belongs
    // outside a bracket class, where "-" is an ordinary character; the patterns below use it that
    // way.
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// {"$ref": "#/components/<kind>/<name>"}
bj::object component_reference(std::string_view kind, std::string_view name) {
    // The name goes into the JSON pointer as it is. A "/" or "~" in it would need the pointer's
    // own escapes, so component names have to do without those characters.
    return {{"$ref", str("#/components/" + std::string(kind) + "/" + std::string(name))}};
}

// Nothing checks that the component exists: the name has to be a key that components() puts under
// "responses". kBadOptionResponse is there only when the routes include a list, which holds
// whenever a list operation refers to it, since both come from the same routes.
bj::object reference(std::string_view component) {
    return component_reference("responses", component);
}

// The names of the parameter segments of a route path: "/a/:id" -> {"id"}.
std::vector<std::string_view> parameter_names(std::string_view path) {
    // The names come in path order. They are views, so the text they point at has to outlive the
    // vector; path_parameters copies them into JSON strings at once.
    std::vector<std::string_view> names;
    for (const auto& segment : http::pattern_segments(path))
        if (segment.parameter) names.push_back(segment.text);
    return names;
}

// "/a/:id" -> "/a/{id}"
std::string template_path(std::string_view path) {
    // Rebuilt segment by segment, so routes with the same segments get the same template whatever
    // their method, and openapi_document gathers them under one path. The parameter's name is part
    // of the template: "/a/:id" and "/a/:key" would give two different paths.
    std::string out;
    for (const auto& segment : http::pattern_segments(path)) {
        out += '/';
        if (segment.parameter)
            out.append("{").append(segment.text).append("}");
        else
            out += segment.text;
    }
    // A route without any segment would leave the text empty, and OpenAPI wants each path to begin
    // with "/".
    return out.empty() ? "/" : out;
}

// The 500 answers any route may give; `database` adds the one of a handler that cannot reach the
// database, and the error page of a failed list, shown for `list_path` when there is a list.
bj::object server_error(bool database, std::optional<std::string_view> list_path) {
    // One status covers several unrelated failures, so the body is described by named examples
    // under one plain string schema, and by a second content type for the busy answer. The
    // database examples come first, since the members keep the order in which they are added.
    bj::object examples;
    if (database) {
        examples["connection"] = {{"summary", "The database cannot be reached"},
                                  {"value", str(texts::kConnectionFailed)}};
        // This test sits inside the `database` branch: components() passes the same list path for
        // both variants, and the variant without the database ignores it.
        if (list_path)
            examples["errorPage"] = {
                {"summary", "A list the database failed to answer (its cause is logged)"},
                {"value", str(http::error_page(texts::kListFailed, *list_path))}};
    }
    // The index is 1 because credentials without ":" decode to a single piece, at index 0, so the
    // first missing piece is the one at index 1. The message is made by the function that names
    // the index, not copied here.
    examples["credentials"] = {
        {"summary", std::string(http::texts::kBasicScheme) + " credentials without \":\""},
        {"value", str(auth::list_index_message(1))}};
    bj::object text{{"schema", {{"type", "string"}}}, {"examples", std::move(examples)}};
    // A member of its own because the busy answer has another content type than the rest. If the
    // two constants were ever the same, the second assignment below would replace the first and
    // lose its examples.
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
    // These sentences are appended last, so the two variants share their opening text word for
    // word and differ only in this tail and in the examples.
    if (database)
        description += " Handlers that use the database answer " + in_quotes(texts::kConnectionFailed) +
                       " when it cannot be reached, and a list the database refuses answers the error page.";
    return response(description, std::move(body));
}

// Three different refusals share the status 401, so the schema is an enum of their texts and the
// description tells which case gives which. A new refusal text has to be added both to the array
// and to the sentence.
bj::object unauthorized() {
    bj::array texts{str(http::texts::kAuthorizationNotFound), str(http::texts::kInvalidAuthorizationType),
                    str(http::texts::kUnauthorized)};
    auto out = response("Credentials missing (" + in_quotes(http::texts::kAuthorizationNotFound) + ", with " +
                            std::string(http::texts::kWwwAuthenticateHeader) + "), not of the " +
                            std::string(http::texts::kBasicScheme) + " scheme (" +
                            in_quotes(http::texts::kInvalidAuthorizationType) + "), or not accepted (" +
                            in_quotes(http::texts::kUnauthorized) + ").",
                        text_content({{"type", "string"}, {"enum", std::move(texts)}}));
    // OpenAPI cannot tie a header to one of several bodies, so the condition is stated in the
    // header's own description: it comes with the first of the three texts only.
    bj::object header{{"description", "Only with " + in_quotes(http::texts::kAuthorizationNotFound) + "."},
                      {"schema", constant_text(http::texts::kWwwAuthenticate)}};
    bj::object headers;
    headers[http::texts::kWwwAuthenticateHeader] = std::move(header);
    out["headers"] = std::move(headers);
    return out;
}

// The example is made by auth::forbidden_message from an invented client, method and path, so its
// wording follows that function. There is no enum or const, because the text changes with those
// three values.
bj::object forbidden() {
    return response(
        "A client of its own (a [Client <user>] section of the settings) that has no right to this "
        "method and path: the text names the client, the method and the path. " +
            std::string(http::texts::kUnauthorized) + " answers for ApiUser never change.",
        content(http::texts::kContentTypePlain,
                {{"type", "string"},
                 {"example", str(auth::forbidden_message("reporting", "DELETE", "/categeqp"))}}));
}

// The list options (options.h). $top, $skip and $count read the same on every list, and are shared
// components; $filter, $select and $orderby name columns, so each list has its own, with its declared
// filters as examples.
constexpr const char* kTopParameter = "ListTop";
// These names serve twice: add_list_option_components() declares the components under them and
// list_parameters() refers to them. A name used in only one of the two would leave a reference
// that leads nowhere.
constexpr const char* kSkipParameter = "ListSkip";
constexpr const char* kSkipTokenParameter = "ListSkipToken";
constexpr const char* kCountParameter = "ListCount";
// The format option is described with the shared parameters but is not among kListOptions below,
// because asking for CSV does not turn the answer into a page.
constexpr const char* kFormatParameter = "ListFormat";
constexpr const char* kNextPageHeader = "NextPage";
// The name of a component, not of a header on the wire. The header's real name is
// texts::kTotalCountHeader, which is spelled the same in code but lives in another namespace;
// list_operation uses both in one statement, the real name as key and this one as the reference's
// target.
constexpr const char* kTotalCountHeader = "TotalCount";
constexpr const char* kBadOptionResponse = "BadOption";

// The options that make a list's answer a page; list_operation lists them in its prose.
// bad_option() builds its pattern from them by dropping the first character of each, so each entry
// has to begin with the "$" that the pattern then writes itself.
constexpr std::string_view kListOptions[] = {
    texts::kFilterOption, texts::kSelectOption,    texts::kOrderByOption, texts::kTopOption,
    texts::kSkipOption,   texts::kSkipTokenOption, texts::kCountOption};

// A list option's example, chosen from a list whose first entry is "not given": an interactive page fills
// the option with its first example, and a list tried there is then the plain list until an example is
// picked.
void add_example(bj::object& parameter, std::string_view summary, std::string value) {
    // The order of the two assignments matters: Boost.JSON keeps members in insertion order, and
    // "none" has to come first to be the one an interactive page picks. Examples already in the
    // parameter are replaced.
    bj::object examples;
    examples["none"] = {{"summary", "Not given"}, {"value", ""}};
    examples["example"] = {{"summary", str(summary)}, {"value", str(value)}};
    parameter["examples"] = std::move(examples);
}

// "required" is left out, which OpenAPI reads as false: a list can be asked for without any of
// these parameters.
bj::object query_parameter(std::string_view name, std::string_view description, bj::object schema) {
    return {{"name", str(name)},
            {"in", "query"},
            {"description", str(description)},
            {"schema", std::move(schema)}};
}

// The message read_options refuses `option`=`value` with.
std::string refusal(std::string_view option, std::string_view value) {
    // The text comes from running the real option reader on a value that has to fail, so the
    // example in the document is what a client would get. Only BadOption is caught here; any other
    // exception leaves the function.
    try {
        read_options(http::QueryDict{{std::string(option), std::string(value)}});
    } catch (const BadOption& e) {
        return e.what();
    }
    // Reached when read_options accepts the value, for instance after a bound has been changed.
    // Making the document then fails, rather than showing as refused a value the service takes;
    // the remedy is another value in bad_option().
    throw std::logic_error("the list option " + std::string(option) + "=" + std::string(value) +
                           " is not refused");
}

// The column that orders a page last, so that pages neither repeat nor miss a row; empty if none.
std::string_view page_key(const Resource& resource) {
    // The delete key wins when the resource has one; row_key stands in for a resource that
    // declares no delete key. When both are empty the result is empty, and order_parameter() then
    // leaves out its promise about ties.
    return resource.key.empty() ? resource.row_key : resource.key;
}

// What the names in $filter, $select and $orderby are, with the list's declared filters as examples.
std::string column_names(const Resource& resource) {
    // Shared by the descriptions of $filter, $select and $orderby. Three filters A, B and C give
    // ", such as A, B and C."; with fewer, the count is cut to what exists, because span::first
    // must not be asked for more elements than the span has. Without filters the sentence ends at
    // "case", and a withheld column adds a second sentence.
    std::string out = "Column names are the list's columns as the database has them when the list runs, "
                      "matched without regard to case";
    // A few of the declared filters; the filter parameters name them all.
    const auto examples = resource.filters.first(std::min<std::size_t>(resource.filters.size(), 3));
    if (!examples.empty()) out += ", such as " + listing(examples, "and");
    out += ".";
    if (!resource.withheld.empty())
        out += " " + listing(resource.withheld, "and") + " are never answered, and cannot be named.";
    return out;
}

bj::object filter_parameter(const Resource& resource) {
    // The grammar is written here as prose, while the three limits come from the parser's
    // constants. A change to the operators, literals or precedence that the parser takes therefore
    // has to be repeated in this text; a change of a limit follows by itself.
    std::string d =
        "A condition the rows must also meet, joined to the filters by AND. Comparisons are \"Column op "
        "value\" with op one of eq, ne, gt, ge, lt, le; \"Column in (value, ...)\", "
        "\"startswith(Column,'text')\" and \"contains(Column,'text')\" compare too; not, and, or (binding in "
        "that order) and parentheses combine them. Keywords are in lower case. " +
        column_names(resource) +
        " Values: 'text' (a quote inside doubled), integers, decimals without exponent, true and false, "
        "dates "
        "(2025-01-31), date-times (2025-01-31T10:00, seconds and up to 7 digits of a fraction allowed, then "
        "Z, "
        "+hh:mm or -hh:mm), GUIDs, and null, with eq and ne only. Text compares without regard to case; a "
        "row "
        "whose column is null matches no comparison with a value, nor its negation; image and binary columns "
        "cannot be filtered. At most " +
        std::to_string(kMaxFilterBytes) + " bytes of UTF-8, " + std::to_string(kMaxFilterDepth) +
        " levels of parentheses and not, and " + std::to_string(kMaxFilterTerms) +
        " comparisons and values (each value of an in list counted).";
    // maxLength counts characters, whereas the limit counts bytes of UTF-8. A text has at least as
    // many bytes as characters, so one within the byte limit also meets the schema; one with many
    // accented letters may meet the schema and still exceed the limit.
    auto out = query_parameter(texts::kFilterOption, d,
                               {{"type", "string"}, {"minLength", 1}, {"maxLength", kMaxFilterBytes}});
    // The example needs a column name known without asking the database, and the declared filters
    // are the ones at hand. A resource without filters gets no example.
    if (!resource.filters.empty())
        add_example(out, "Rows whose " + std::string(resource.filters[0]) + " is not null",
                    std::string(resource.filters[0]) + " ne null");
    return out;
}

bj::object select_parameter(const Resource& resource) {
    std::string d = "The columns each row holds, in this order: column names separated by commas, each named "
                    "once. " +
                    column_names(resource);
    auto out = query_parameter(texts::kSelectOption, d, {{"type", "string"}, {"minLength", 1}});
    // Joins the first two filters at most: filters A, B and C give "A,B", a single filter gives
    // "A". There is no blank after the comma, so the value can be used as it stands.
    std::string example;
    for (std::size_t i = 0; i < resource.filters.size() && i < 2; ++i)
        example.append(i == 0 ? "" : ",").append(resource.filters[i]);
    // Without filters the text is still empty, and an empty example would read the same as the
    // "Not given" one, so none is added.
    if (!example.empty()) add_example(out, "Only these columns", example);
    return out;
}

bj::object order_parameter(const Resource& resource) {
    // The default order has four cases, from whether there is a key and whether the declaration
    // has an order of its own. The text mirrors them, so that a client knows in advance whether
    // pages can repeat or miss a row.
    const auto key = page_key(resource);
    std::string d =
        "The order of the rows: column names separated by commas, each named once and followed by "
        "asc or desc (asc when neither). ";
    std::string own =
        resource.order_desc.empty() ? std::string() : std::string(resource.order_desc) + " descending";
    if (!key.empty()) {
        // For Modelo, with key IdMDL and no order of its own, this ends in "the page is ordered by
        // IdMDL". A resource ordered by D with key K would read "ordered by D descending, then K".
        // The promise about repeated or missing rows is made only here, where there is a key to
        // break ties.
        d += "Rows that tie are ordered by " + std::string(key) +
             ", so that pages neither repeat nor miss a row. Without it, the page is ordered by " +
             (own.empty() ? std::string(key) : own + ", then " + std::string(key)) + ". ";
    } else if (!own.empty()) {
        // Without a key nothing settles ties, so only the order itself is stated. With neither key
        // nor order, the description says nothing of a default order.
        d += "Without it, the page is ordered by " + own + ". ";
    }
    d += column_names(resource);
    auto out = query_parameter(texts::kOrderByOption, d, {{"type", "string"}, {"minLength", 1}});
    if (!resource.filters.empty())
        add_example(out, "By " + std::string(resource.filters[0]) + ", descending",
                    std::string(resource.filters[0]) + " desc");
    return out;
}

// The parameters of a list: its filters, then the list options.
bj::array list_parameters(const Resource& resource) {
    // The filters come first, each under its declared spelling, because a filter parameter is
    // matched with case included. The three options that name columns are written out for each
    // resource; the rest are references to the shared components.
    bj::array parameters;
    for (const auto filter : resource.filters) {
        // The query parameter carries the column's name while the rows carry the member key made
        // from it. The description gives both, so that a reader can find the filtered column in
        // the answer.
        const std::string member = json::member_key(filter);
        parameters.push_back(
            bj::object{{"name", str(filter)},
                       {"in", "query"},
                       {"description",
                        str("Filters on " + std::string(filter) + " (row member \"" + member +
                            "\"): equal without regard to case, or a pattern when the value holds \"*\".")},
                       {"schema", {{"type", "string"}}}});
    }
    parameters.push_back(filter_parameter(resource));
    parameters.push_back(select_parameter(resource));
    parameters.push_back(order_parameter(resource));
    for (const auto* shared :
         {kTopParameter, kSkipParameter, kSkipTokenParameter, kCountParameter, kFormatParameter})
        parameters.push_back(component_reference("parameters", shared));
    return parameters;
}

// The list options' parts that read the same on every list: $top, $skip, $count, the headers of a page
// (with the first list's path, `list_path`, in the examples), and the answer to an option written wrongly.
void add_list_option_components(bj::object& out, std::string_view list_path) {
    // `out` is the components object that components() is filling. Its "parameters" and "headers"
    // members are assigned whole further down, so anything stored under those names beforehand
    // would be lost; components() sets neither.
    const std::string top(texts::kTopOption), skip(texts::kSkipOption), count(texts::kCountOption);
    const std::string filter(texts::kFilterOption), link(texts::kLinkHeader);
    bj::object parameters;
    // The same constant serves as the upper bound, as the default in the text and as the schema's
    // maximum, so the three cannot drift apart.
    parameters[kTopParameter] =
        query_parameter(texts::kTopOption,
                        "The most rows in the page, from 1 to " + std::to_string(db::kMaxRows) + "; " +
                            std::to_string(db::kMaxRows) + " when not given. When more rows follow, the " +
                            link + " header gives the next page.",
                        {{"type", "integer"}, {"minimum", 1}, {"maximum", db::kMaxRows}});
    parameters[kSkipParameter] = query_parameter(
        texts::kSkipOption,
        "The rows passed over before the page, from 0 to " + std::to_string(kMaxSkip) +
            "; 0 when not given. A page past the last row answers 404, as when no row matches.",
        {{"type", "integer"}, {"minimum", 0}, {"maximum", kMaxSkip}});
    const std::string skip_token(texts::kSkipTokenOption);
    // The pattern admits letters, digits, "_" and "-", the characters that need no percent escape
    // in a query. The next-page header's pattern below repeats the same class for this token, so
    // the two have to change together.
    parameters[kSkipTokenParameter] = query_parameter(
        texts::kSkipTokenOption,
        "A continuation, as the " + link +
            " header of the page before gives it: the page holds the rows that come after that page's "
            "last row in the list's order, so that a row present from the first page to the last is "
            "answered exactly once, whatever rows are added or deleted meanwhile. Opaque: a token that is "
            "not one of the list's, or that another order made, is answered 400.",
        {{"type", "string"}, {"pattern", "^[A-Za-z0-9_-]+$"}});
    // The schema is a boolean, and the option takes just the words true and false: bad_option()
    // uses "yes" as its example of a refused value.
    parameters[kCountParameter] = query_parameter(
        texts::kCountOption,
        "true or false; with true, the " + std::string(texts::kTotalCountHeader) +
            " header tells how many rows the filters and " + filter + " select, on all pages together.",
        {{"type", "boolean"}});
    parameters[kFormatParameter] = query_parameter(
        texts::kFormatOption,
        "csv or json: the answer's form. With csv (or an Accept header that prefers text/csv) the same rows "
        "come as CSV (RFC 4180): a header row of the members' keys, each field the value the JSON answer "
        "gives, UTF-8 with a byte-order mark, as " +
            std::string(http::texts::kContentTypeCsv) + ". It does not make the answer a page.",
        {{"type", "string"}, {"enum", {"csv", "json"}}});
    out["parameters"] = std::move(parameters);

    bj::object headers;
    // The option names go through regex_literal because they begin with "$": unescaped, it would
    // mean the end of the text and the pattern could never match. The pattern takes either form of
    // the next address, by row count or by continuation, and wants that parameter last, right
    // before ">". The example has to keep matching it: there "&" comes before the continuation and
    // ">" right after its value.
    headers[kNextPageHeader] = {
        {"description",
         "Only when rows follow the page: \"<address>; rel=\"next\"\", the address of the next page. "
         "It is the request's own target, its " +
             skip + " and " + skip_token + " parameters replaced by one " + skip_token +
             ", last, that continues after the page's last row; every other parameter keeps its bytes "
             "and its place. Where the page's rows do not hold every column of its order (" +
             std::string(texts::kSelectOption) + " left one out), it is the target with its " + skip +
             " parameters replaced by one " + skip + ", last, for the next page's first row."},
        {"schema",
         {{"type", "string"},
          {"pattern", str("^<.*[?&](" + regex_literal(skip) + "=[0-9]+|" + regex_literal(skip_token) +
                          "=[A-Za-z0-9_-]+)>; rel=\"next\"$")}}},
        {"example", str("<" + std::string(list_path) + "?" + top + "=2&" + count + "=true&" + skip_token +
                        "=OTE2NGIxMjlmNjMxMjIxZmkyOw>; rel=\"next\"")}};
    // Declared once here and referred to by each list. The condition is part of the description
    // because OpenAPI has no way to make a header depend on a parameter's value.
    headers[kTotalCountHeader] = {{"description", "Only with " + count +
                                                      "=true: how many rows the filters and " + filter +
                                                      " select, on all pages together."},
                                  {"schema", {{"type", "integer"}, {"minimum", 0}}}};
    out["headers"] = std::move(headers);
}

// The 400 answer of a list option written wrongly: its examples are what read_options answers.
bj::object bad_option() {
    // Becomes the alternatives of the pattern below, the option names without their "$" and
    // separated by "|". The first name gets no "|" before it, since an empty alternative would
    // match a bare "$".
    std::string names;
    for (const auto option : kListOptions)
        names.append(names.empty() ? "" : "|").append(regex_literal(option.substr(1)));
    // The format option is added by hand because it is not in kListOptions, although a wrong value
    // for it is refused with the same kind of message.
    names.append("|").append(regex_literal(texts::kFormatOption.substr(1)));
    bj::object examples;
    // The value 0 is one below the smallest page size, so it is refused for its range, while the
    // next two examples are refused for their wording. All three go through refusal(), which
    // throws if one of them were accepted.
    examples["top"] = {{"summary", "A page size out of bounds"},
                       {"value", str(refusal(texts::kTopOption, "0"))}};
    examples["count"] = {{"summary", "A count that is neither true nor false"},
                         {"value", str(refusal(texts::kCountOption, "yes"))}};
    examples["orderby"] = {{"summary", "An order that is neither asc nor desc"},
                           {"value", str(refusal(texts::kOrderByOption, "Name sideways"))}};
    // The "$" that substr(1) took off each name is written once before the group. The blank or
    // colon after the group makes the whole name count, so a name that merely begins with another
    // option's name is not taken for that option. A refusal opening with "$top " or "$top:"
    // matches.
    bj::object text{{"schema", {{"type", "string"}, {"pattern", str("^\\$(" + names + ")[ :]")}}},
                    {"examples", std::move(examples)}};
    bj::object body;
    body[http::texts::kContentTypePlain] = std::move(text);
    return response(
        "A list option written wrongly, or naming a column the list does not have: the text names "
        "the option and says what is wrong. No row is read.",
        std::move(body));
}

// The keys under "responses" are what the reference() calls in the operations name; renaming one
// here means changing those calls too. Without a list among the routes, the option parameters, the
// page headers and the bad-option answer are left out, since only list operations refer to them.
bj::object components(std::optional<std::string_view> list_path) {
    bj::object schemes;
    schemes[kBasicSchemeName] = {
        {"type", "http"},
        {"scheme", "basic"},
        {"description", "The one user name and password the service's settings accept, compared exactly. "
                        "Neither can hold \":\"."}};
    // OpenAPI has no scheme for Basic credentials in a query string. The closest is an API key in
    // the query, whose value is then the full text a header would carry, scheme word included; the
    // description says so, because a reader would otherwise enter only a key.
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
    if (list_path) responses[kBadOptionResponse] = bad_option();
    responses["Unauthorized"] = unauthorized();
    responses["Forbidden"] = forbidden();
    responses["MethodNotAllowed"] =
        response("A method this path does not list; for a POST, the method its " +
                     listing(http::texts::kMethodOverrideHeaders) + " header names (the first present).",
                 text_content(constant_text(http::texts::kMethodNotAllowed)));
    // Two variants of the same status, told apart by the flag that add_responses() receives. A
    // handler that does not use the database refers to the first and so does not advertise
    // connection failures.
    responses["ServerError"] = server_error(false, list_path);
    responses["DatabaseServerError"] = server_error(true, list_path);

    bj::object out;
    out["securitySchemes"] = std::move(schemes);
    out["responses"] = std::move(responses);
    if (list_path) add_list_option_components(out, *list_path);
    return out;
}

bj::array security() {
    // Two objects in the array mean that either scheme is enough; both members in one object would
    // ask for both at once. The empty arrays are the scopes, which these kinds of scheme do not
    // have.
    bj::object basic, query;
    basic[kBasicSchemeName] = bj::array{};
    query[kQuerySchemeName] = bj::array{};
    return {std::move(basic), std::move(query)};
}

bj::object operation(std::string_view id, std::string_view tag, std::string_view summary,
                     std::string_view description) {
    // OpenAPI requires operation ids to be unique in the document. Callers get there with a prefix
    // for the verb and the resource's path, so two resources must not have paths that differ only
    // in case.
    bj::object out{{"operationId", str(id)}, {"tags", bj::array{str(tag)}}, {"summary", str(summary)}};
    if (!description.empty()) out["description"] = str(description);
    return out;
}

// Finishes an operation: it adds the answers common to all routes to those in `specific` and sets
// the security. It assigns "responses" whole, so the caller passes its own answers in instead of
// storing them in `op` first. A 401, 403 or 500 in `specific` is replaced by the shared one.
void add_responses(bj::object& op, bj::object specific, bool database, bool post = false) {
    bj::object responses = std::move(specific);
    responses["401"] = reference("Unauthorized");
    responses["403"] = reference("Forbidden");
    // A POST may be handled as the method its override header names, and that method may be one
    // the path does not list.
    if (post) responses["405"] = reference("MethodNotAllowed");
    responses["500"] = reference(database ? "DatabaseServerError" : "ServerError");
    op["security"] = security();
    op["responses"] = std::move(responses);
}

// The parameters of the route path `path` ("/a/:id": id), each described by `description`.
bj::array path_parameters(std::string_view path, std::string_view description) {
    // All the parameters of a path get the same description, so a path with two of them needs a
    // text that covers both, as "The entity set; $count." does. The result is empty for a path
    // without parameters; callers that can meet such a path test for it before storing the array.
    // "required" is true because OpenAPI demands that of path parameters.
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
    // An empty schema accepts any JSON value, which fits a body that is checked for its syntax and
    // otherwise not read.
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

// The members the declaration names: the key's and the filters'. The rows hold the table's other
// columns too, whose names and kinds are the database's.
bj::object declared_members(const Resource& resource) {
    // The names are made with json::member_key, like those the other descriptions give for row
    // members. A resource without a delete key contributes its filters only. If a column were both
    // key and filter, the later assignment would replace the integer description with the text
    // one.
    bj::object members;
    if (!resource.key.empty())
        members[json::member_key(resource.key)] = {
            {"type", "integer"},
            {"description", str("Column " + std::string(resource.key) + ", the key a delete names.")}};
    // The filters are the text columns: their text, or null; a text that holds a JSON object or array is
    // that JSON.
    for (const auto filter : resource.filters)
        members[json::member_key(filter)] = {
            {"anyOf", bj::array{bj::object{{"type", "string"}}, bj::object{{"type", "null"}},
                                bj::object{{"type", "object"}}, bj::object{{"type", "array"}}}},
            {"description", str("Column " + std::string(filter) +
                                ", text, which the filter of that name compares; a text that holds a JSON "
                                "object or array comes as that JSON.")}};
    return members;
}

bj::object list_operation(const Resource& resource) {
    // The path without its leading slash, in lower case: "/modelo" gives "modelo", and so the
    // operation id "list_modelo". The other operations of a resource make their ids the same way
    // with another prefix.
    const std::string id = text::ascii_lower(resource.path.substr(1));
    std::string about = "Rows of " + std::string(resource.table);
    // Only a view declares an order for its plain list, so the column in order_desc is named only
    // in this branch.
    if (resource.view)
        about += " (a selection of its own), duplicates removed, ordered by " +
                 std::string(resource.order_desc) + " descending";
    // The names are joined by " and " throughout: one withheld column reads "every column but A",
    // two read "every column but A and B".
    if (!resource.withheld.empty()) {
        about += ", every column but";
        for (std::size_t i = 0; i < resource.withheld.size(); ++i)
            about += (i == 0 ? " " : " and ") + std::string(resource.withheld[i]);
    }
    about += ". At most " + std::to_string(db::kMaxRows) + " rows, without paging; when more match, ";
    // The difference matters once more rows match than the bound lets through. An ordered view
    // gives the first of its order, whereas without an order the database is free to choose which
    // rows come back.
    about += resource.view ? "the first in that order." : "which come back is the database's choice.";
    about += " ";
    about += kFilterRule;
    // Separates the two behaviours of one route. With any of kListOptions the answer is a page
    // with a defined order and a next-page header; without them the plain list described above
    // applies.
    about +=
        " The list options (" + listing(kListOptions, "and") +
        ") make the answer a page: of the rows the filters and " + std::string(texts::kFilterOption) +
        " select, in the order of " + std::string(texts::kOrderByOption) + ", " +
        std::string(texts::kSkipOption) + " rows passed over, then at most " +
        std::string(texts::kTopOption) + "; a " + std::string(texts::kLinkHeader) +
        " header gives the next page when rows follow. A request without them is answered as above; any "
        "other parameter whose name begins with \"$\" is ignored. An option written wrongly, or naming a "
        "column the list does not have, is answered 400.";

    auto op = operation("list_" + id, resource.name, "List " + std::string(resource.name), about);
    op["parameters"] = list_parameters(resource);

    auto members = declared_members(resource);
    // minItems is 1 because a list without rows is not answered as an empty array: it answers 404,
    // declared below. maxItems is the row bound that the plain list and $top share.
    bj::object rows{
        {"type", "array"},
        {"minItems", 1},
        {"maxItems", db::kMaxRows},
        {"items",
         {{"type", "object"},
          {"description", "One row: a member per column (with " + std::string(texts::kSelectOption) +
                              ", those it names). The members listed are the columns this list "
                              "is declared with; the others, and every kind of value, are the "
                              "database's."},
          {"properties", std::move(members)}}}};
    bj::object responses;
    // Starts as the JSON form alone; the CSV form is added to the same object further down, so
    // both belong to the 200 answer.
    auto forms = content(http::texts::kContentTypeJson, std::move(rows));
    bj::object csv{{"schema", {{"type", "string"}}}};
    if (!resource.filters.empty()) {
        // The header row a $select of the first filters' columns gives, after the byte-order mark.
        std::string selected, header = "\xEF\xBB\xBF";
        // Two texts grow side by side: `selected` holds the column names as $select takes them,
        // `header` the member keys as the CSV's first record shows them. The same limit of two
        // filters keeps the example's summary and its value about the same columns.
        for (std::size_t i = 0; i < resource.filters.size() && i < 2; ++i) {
            selected.append(i == 0 ? "" : ",").append(resource.filters[i]);
            header.append(i == 0 ? "" : ",").append(json::member_key(resource.filters[i]));
        }
        // A CSV record ends in CR LF under RFC 4180, the header row included.
        header += "\r\n";
        bj::object examples;
        examples["header"] = {
            {"summary", str("The header row of " + std::string(texts::kSelectOption) + "=" + selected + "&" +
                            std::string(texts::kFormatOption) + "=csv, a record per row follows")},
            {"value", str(header)}};
        csv["examples"] = std::move(examples);
    }
    forms[http::texts::kContentTypeCsv] = std::move(csv);
    responses["200"] = response("The matching rows.", std::move(forms));
    // response() writes only the description and the content, so the headers are added to the
    // stored answer afterwards, through as_object(). Both are references whose own descriptions
    // say when the header is sent, because the plain list has neither.
    bj::object headers;
    headers[texts::kLinkHeader] = component_reference("headers", kNextPageHeader);
    headers[texts::kTotalCountHeader] = component_reference("headers", kTotalCountHeader);
    responses["200"].as_object()["headers"] = std::move(headers);
    responses["400"] = reference(kBadOptionResponse);
    responses["404"] = response("No row matches; the connection is closed after this answer.",
                                text_content(constant_text(texts::kNoRecords)));
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object delete_operation(const Resource& resource, std::string_view path) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    // The opening of the refusal text, followed in the answer by the database's own message. It is
    // used as an example, in prose and, through regex_literal, in a pattern, so that the three
    // agree.
    const std::string refused =
        std::string(texts::kDeleteError) + std::string(resource.name) + std::string(texts::kDeleteErrorEnd);
    bj::object responses;
    // Without a key there is nothing to compare rows with, and Model::remove refuses. The route
    // exists all the same, so it is described with 400 as its own answer and no 200.
    if (resource.key.empty()) {
        auto op =
            operation("delete_" + id, resource.name,
                      "Refused: nothing can be deleted from " + std::string(resource.name),
                      "Every delete answers 400 \"" + refused + "\" followed by the database's refusal.");
        op["parameters"] = path_parameters(path, "Not read.");
        // "[\s\S]*" stands for any text, line breaks included, which "." would not match; the
        // database's message may run over several lines.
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
    // The parameter is described as a string, not as an integer, because hexadecimal forms and
    // leading blanks are accepted too.
    op["parameters"] = path_parameters(
        path, "The key: a 32-bit signed integer, in decimal or in hexadecimal introduced by \"$\", \"x\" or "
              "\"0x\"; blanks before it and a sign are allowed.");

    bj::object properties;
    // The member is the key column's name itself, not the member key a list's row would use. Its
    // value is a string of decimal digits, whichever form the request used.
    properties[key] = {{"type", "string"},
                       {"pattern", "^-?[0-9]+$"},
                       {"description", "The key in decimal digits (\"0x1F\" gives \"31\")."}};
    // The echo holds this one member and nothing else, which "required" and "additionalProperties"
    // say together. It is the same whether a row was deleted or none had the key.
    bj::object echo{{"type", "object"},
                    {"properties", std::move(properties)},
                    {"required", bj::array{str(key)}},
                    {"additionalProperties", false}};
    responses["200"] = response("Deleted (or no row held the key).",
                                content(http::texts::kContentTypeJson, std::move(echo)));

    // The first example comes from the function that words the message, the second joins the
    // refusal's opening to a sentence as SQLite gives it. The pattern below has one alternative
    // for each, so both examples match it.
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
    // conversion_message is called with a placeholder so that the description shows the real
    // sentence with the key's place marked.
    responses["400"] = response("The key is not an integer (" + in_quotes(conversion_message("<key>")) +
                                    ", the key HTML-escaped), or the database refused the delete (" +
                                    in_quotes(refused) + " followed by its message).",
                                std::move(body));
    add_responses(op, std::move(responses), true);
    return op;
}

// For the POST and PUT routes of a resource that takes no writes. The request is acknowledged and
// has no effect, so the operation describes neither a row nor a stored result.
bj::object accepted_operation(const Resource& resource, Operation kind, std::string_view path) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    const bool insert = kind == Operation::insert;
    auto op = operation((insert ? "insert_" : "update_") + id, resource.name,
                        (insert ? "Insert into " : "Update in ") + std::string(resource.name) +
                            ": accepted, does nothing",
                        "");
    // A route without a parameter yields an empty array, and "parameters" is then left out instead
    // of being written empty.
    if (const auto parameters = path_parameters(path, "Not read."); !parameters.empty())
        op["parameters"] = parameters;
    op["requestBody"] = ignored_body();
    bj::object responses;
    responses["200"] = reference("Accepted");
    // The body is not used, but one that claims to be JSON is still parsed before the handler is
    // reached, so this answer can occur here too.
    responses["400"] = reference("InvalidJson");
    // The database flag is false because nothing is read or stored. `insert` adds the 405 answer,
    // as it is true exactly for the POST route.
    add_responses(op, std::move(responses), false, insert);
    return op;
}

// The key of a route's path, described for the writes and the read by key.
constexpr std::string_view kWriteKey = "The key: a 32-bit signed integer, as the delete takes it.";

// The refusals of writes go out as kContentTypePlain, unlike those of deletes, which text_content
// or kContentTypeText describes. The text varies with the request, so the schema is a bare string.
bj::object plain_refusal(std::string_view description) {
    return response(description, content(http::texts::kContentTypePlain, {{"type", "string"}}));
}

// Shared by the read by key and by the three writes, so that they describe the same row and the
// same ETag: a client can take the tag from any of them and send it in If-Match.
bj::object row_answer(const Resource& resource, std::string_view description) {
    auto answer = response(description, content(http::texts::kContentTypeJson,
                                                {{"type", "object"},
                                                 {"description", "The stored row, as a list answers it."},
                                                 {"properties", declared_members(resource)}}));
    bj::object headers;
    headers[texts::kETagHeader] = {{"description", "A strong validator of the row's values, for If-Match."},
                                   {"schema", {{"type", "string"}}}};
    answer["headers"] = std::move(headers);
    return answer;
}

// POST, PUT and PATCH where the resource takes writes.
bj::object write_operation(const Resource& resource, Operation kind, std::string_view path) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    const std::string table(resource.table);
    std::string summary, about, verb;
    // The last branch takes whatever is neither insert nor update; resource_operation() calls this
    // function with insert, update and patch only, so there it means patch. Another kind would
    // need a branch of its own, or it would be described as a change of single members.
    if (kind == Operation::insert) {
        verb = "insert_";
        summary = "Insert a row into " + table;
        about = "Stores one row and answers it as stored. Members not given take their column's default "
                "(or NULL); the key is given unless the table generates it.";
    } else if (kind == Operation::update) {
        verb = "replace_";
        summary = "Replace the row of " + table + " with the key";
        // Replacing and patching differ in what a missing member means: here it sets the column to
        // NULL, in a patch it leaves the column alone.
        about = "Replaces every writable column of the row: a member not given becomes NULL, so every NOT "
                "NULL column must be given.";
    } else {
        verb = "patch_";
        summary = "Change members of the row of " + table + " with the key";
        about = "Changes only the members given.";
    }
    about += " Members are the list's columns, named by the column's name or by the key the list answers "
             "(without regard to case); each value is checked against its column's type, size, precision "
             "and scale before anything is written. The whole write is one transaction.";
    auto op = operation(verb + id, resource.name, summary, about);
    bj::array parameters = path_parameters(path, kWriteKey);
    // An insert has no current row whose tag could be compared, so If-Match is offered for the
    // replace and the patch only; Model::insert accordingly takes no precondition.
    if (kind != Operation::insert)
        parameters.push_back(bj::object{{"name", str(texts::kIfMatchHeader)},
                                        {"in", "header"},
                                        {"required", false},
                                        {"description", "Writes only if the row's current ETag is one of "
                                                        "those listed; \"*\": only if the row exists."},
                                        {"schema", {{"type", "string"}}}});
    // Tested because an insert adds no If-Match and its path may hold no parameter, in which case
    // the array is empty.
    if (!parameters.empty()) op["parameters"] = std::move(parameters);
    bj::object body;
    body[http::texts::kJsonMediaType] = {
        {"schema",
         {{"type", "object"},
          {"description", "A member per column to write: those listed are the columns the resource is "
                          "declared with; the table's others may be given as the list names them. Each "
                          "column's type, size, precision and scale, and whether it takes NULL, are the "
                          "table's own, read from the database, which is where the service checks them."},
          {"properties", declared_members(resource)}}}};
    op["requestBody"] = {{"required", true}, {"content", std::move(body)}};
    bj::object responses;
    if (kind == Operation::insert) {
        auto created = row_answer(resource, "Stored.");
        // Extends the headers that row_answer() has already put in the answer. as_object() throws
        // if that member is not an object, so row_answer() has to go on setting it.
        created["headers"].as_object()[texts::kLocationHeader] = {{"description", "The path of the new row."},
                                                                  {"schema", {{"type", "string"}}}};
        responses["201"] = std::move(created);
    } else {
        responses["200"] = row_answer(resource, "Stored.");
        // Both this and the 412 below need a row to look for: Model::update can report no_row or
        // stale, while Model::insert returns the stored row without an outcome.
        responses["404"] = response("No row has the key.", text_content(constant_text(texts::kNoRecords)));
        responses["412"] =
            plain_refusal("The row's ETag is not one the If-Match header lists; nothing changed.");
    }
    responses["400"] = plain_refusal("The body is not a JSON object, or names members that cannot be "
                                     "written (each named with the reason), or the key is not an integer.");
    // Separates a refusal by the table's constraints from one by the service's own check of the
    // body, which is the 400 above and comes before any statement of the write runs.
    responses["409"] = plain_refusal("The database refused the write (a foreign key, a unique key, a check): "
                                     "its sentence. Nothing changed.");
    responses["415"] = plain_refusal("The body's Content-Type is not application/json.");
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object read_operation(const Resource& resource, std::string_view path) {
    const std::string id = text::ascii_lower(resource.path.substr(1));
    auto op =
        operation("read_" + id, resource.name, "The row of " + std::string(resource.table) + " with the key",
                  "One row as a list answers it, with its ETag for a write's If-Match.");
    op["parameters"] = path_parameters(path, kWriteKey);
    bj::object responses;
    responses["200"] = row_answer(resource, "The row.");
    // Model::read returns an empty optional when no row has the key, so an absent row is an
    // ordinary answer here and not a failure.
    responses["404"] = response("No row has the key.", text_content(constant_text(texts::kNoRecords)));
    add_responses(op, std::move(responses), true);
    return op;
}

bj::object resource_operation(const Resource& resource, Operation kind, std::string_view path,
                              bool writable) {
    // PATCH goes straight to the write's description, because a served PATCH route is itself what
    // marks a resource as writable. POST and PUT are served either way, so they depend on
    // `writable`: they leave the switch through the break and are described as accepted without
    // effect when it is false.
    switch (kind) {
    case Operation::list:
        return list_operation(resource);
    case Operation::remove:
        return delete_operation(resource, path);
    case Operation::read:
        return read_operation(resource, path);
    case Operation::patch:
        return write_operation(resource, kind, path);
    case Operation::insert:
    case Operation::update:
        if (writable) return write_operation(resource, kind, path);
        break;
    }
    return accepted_operation(resource, kind, path);
}

bj::object ping_operation() {
    auto op = operation("ping", "Service", "Health probe", "");
    bj::object responses;
    responses["200"] = response("The service is up.", text_content(constant_text(http::texts::kPong)));
    // The probe's answer does not depend on the database, so the shared 500 is the variant that
    // does not mention it.
    add_responses(op, std::move(responses), false);
    return op;
}

// A whole number of seconds in words: "two seconds".
std::string in_words(std::chrono::seconds time) {
    // The position in the table is the number itself, from 0 to 12, so the order of the words must
    // not change.
    static constexpr const char* numbers[] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                              "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    // Two seconds give "two seconds", one gives "one second" and zero "no seconds". A count beyond
    // the table is written in digits, 13 as "13 seconds". A negative count is caught before it
    // could be used as an index, and comes out in digits too.
    const auto count = time.count();
    std::string words = count >= 0 && count < static_cast<long long>(std::size(numbers))
                            ? numbers[count]
                            : std::to_string(count);
    return words + (count == 1 ? " second" : " seconds");
}

bj::object ready_operation() {
    auto op = operation("ready", "Service", "Readiness probe",
                        "Leases a database connection and runs a trivial statement on it, within " +
                            in_words(http::texts::kReadyWithin) + ".");
    bj::object responses;
    responses["200"] = response("The database answers.",
                                content(http::texts::kContentTypePlain, constant_text(http::texts::kReady)));
    // The text after the fixed opening is the reason and varies, so the pattern anchors only the
    // start. "examples" is an array here because it belongs to a schema; in a media type or a
    // parameter it is an object of named entries.
    bj::object not_ready{{"type", "string"},
                         {"pattern", str("^" + regex_literal(http::texts::kNotReady))},
                         {"examples", bj::array{str(std::string(http::texts::kNotReady) +
                                                    "cannot open the SQLite database: file not found")}}};
    responses["503"] = response("The database does not answer: " + in_quotes(http::texts::kNotReady) +
                                    " followed by the reason.",
                                content(http::texts::kContentTypePlain, std::move(not_ready)));
    // The flag is false although the probe uses the database: a database that does not answer is
    // this route's 503, so the 500 describes only the failures common to all routes.
    add_responses(op, std::move(responses), false);
    return op;
}

bj::object metrics_operation() {
    auto op = operation("metrics", "Service", "Counters for monitoring",
                        "Requests by route and status, their times, answer bytes, the database connections "
                        "and failures, TLS handshakes and refused logins, in Prometheus's text format.");
    bj::object responses;
    responses["200"] = response("The counters in Prometheus's text exposition format, version 0.0.4.",
                                content(http::texts::kContentTypeMetrics, {{"type", "string"}}));
    add_responses(op, std::move(responses), false);
    return op;
}

// The document describes its own route as well, which works because register_openapi() adds the
// route before it asks the router for the list.
bj::object document_operation() {
    auto op = operation("openapi", "Service", "This document", "");
    bj::object responses;
    responses["200"] = response("The OpenAPI document of the service.",
                                content(http::texts::kContentTypeJson, {{"type", "object"}}));
    add_responses(op, std::move(responses), false);
    return op;
}

bj::object docs_operation() {
    auto op = operation("docs", "Service", "This document as a page to read and try it in a browser",
                        "An interactive reference of this document (Swagger UI), served by the service "
                        "itself with all its files: open it in a browser, which asks for the credentials. "
                        "A call made with its Try it out goes to this service with them.");
    bj::object responses;
    responses["200"] = response("The page.", text_content({{"type", "string"}}));
    // Declared without content, as a 304 has no body; docs_file_operation does the same.
    responses["304"] = response("The page has not changed since the copy whose ETag the If-None-Match "
                                "header names.");
    add_responses(op, std::move(responses), false);
    return op;
}

bj::object docs_file_operation(std::string_view path) {
    auto op = operation("docs_file", "Service", "A file of the page",
                        "The page's scripts, style sheets and images, named after their contents: they "
                        "never change, and may be kept for good.");
    op["parameters"] = path_parameters(path, "The file's name, as the page names it.");
    bj::object responses;
    // No content type is declared, because the route serves scripts, style sheets and images alike
    // and the type depends on the file.
    responses["200"] = response("The file.");
    responses["304"] = response("The file has not changed since the copy whose ETag the If-None-Match "
                                "header names.");
    responses["404"] =
        response("No file of the page has this name; the connection is closed after this answer.",
                 text_content(constant_text(http::texts::kNotFound)));
    add_responses(op, std::move(responses), false);
    return op;
}

// The OData feed's routes (feed.h): what an OData client reads, described for a reader of this document;
// the client itself reads the feed's own $metadata.
std::vector<std::string_view> resource_names() {
    // Views of the names in the catalog's declarations; the caller joins them into a sentence at
    // once.
    std::vector<std::string_view> names;
    for (const auto* resource : catalog())
        names.push_back(resource->name);
    return names;
}

// The schema's type follows from the content type: the feed's own answers and its errors are JSON
// objects, while the XML metadata and the plain count are described as strings. A further JSON
// content type would have to be added to this test.
bj::object feed_answer(std::string_view description, std::string_view content_type) {
    return response(description,
                    content(content_type, {{"type", content_type == texts::kContentTypeFeed ||
                                                            content_type == texts::kContentTypeFeedError
                                                        ? "object"
                                                        : "string"}}));
}

// Returns nullopt for a route that is not the feed's, which lets describe() go on to the service's
// own routes. Routes are recognised by comparing the whole registered path, parameters included,
// with those feed_paths() gives.
std::optional<bj::object> feed_operation(const http::RegisteredRoute& route) {
    const auto paths = feed_paths();
    const std::string tag = "OData feed";
    const std::string sets = "The entity sets are the resources, named as " +
                             listing(resource_names(), "and") +
                             "; a set the client may not list (GET on the resource's path) is left out and "
                             "answers 403.";
    bj::object op, responses;
    // Any method other than GET is described only on the set and count paths, where it is refused
    // with 501. Method and path both go into the id, so POST on the set gives "odata_post_set" and
    // ids stay distinct between methods.
    if (route.method != "GET") {
        if (route.path != paths.set && route.path != paths.count) return std::nullopt;
        op = operation("odata_" + text::ascii_lower(route.method) +
                           (route.path == paths.set ? "_set" : "_count"),
                       tag, "Not supported: the feed is read-only", "");
        op["parameters"] = path_parameters(route.path, "The entity set; $count.");
        responses["501"] =
            feed_answer("OData's error: writes are not supported.", texts::kContentTypeFeedError);
        add_responses(op, std::move(responses), false);
        return op;
    }
    if (route.path == paths.service) {
        op = operation("odata_service", tag, "The OData service document",
                       "The feed's entity sets, for Excel's and Power BI's \"From OData feed\" and Tableau's "
                       "OData connector, which are given this URL. " +
                           sets);
        responses["200"] = feed_answer("The service document (OData 4.0, JSON).", texts::kContentTypeFeed);
    } else if (route.path == paths.metadata) {
        op = operation("odata_metadata", tag, "The OData metadata document",
                       "CSDL XML (OData 4.0): one entity type per set, one property per column the list "
                       "answers, typed from the column's database type. " +
                           sets);
        responses["200"] = feed_answer("The metadata document.", texts::kContentTypeMetadata);
        // The metadata is XML only and the sets are JSON only, so the same status 406 stands for
        // opposite requests here and further down.
        responses["406"] = feed_answer("A $format or Accept other than XML.", texts::kContentTypeFeedError);
    } else if (route.path == paths.set || route.path == paths.count) {
        // The set and its count share a branch because they take a filter and fail in the same
        // ways; `count` chooses the id, the texts and the content type of the 200 answer.
        const bool count = route.path == paths.count;
        op = operation(count ? "odata_count" : "odata_set", tag,
                       count ? "The number of an entity set's rows" : "An entity set's rows, or one entity",
                       count ? "The number of rows the $filter selects, as text."
                             : "A page of at most the page size (ODataPageSize, 1000 when not set; less with "
                               "Prefer: odata.maxpagesize) with @odata.nextLink to the next while rows "
                               "remain, in OData's JSON forms (IEEE754Compatible=true in Accept or $format: "
                               "64-bit integers and decimals as strings); $filter, $select, $orderby, $top, "
                               "$skip and $count=true as the lists take them. Set(key) answers one entity. "
                               "$expand, $apply and $search answer 501.");
        op["parameters"] =
            path_parameters(route.path, count ? "The entity set; $count."
                                              : "The entity set, or the set and a key: Bancos(17).");
        responses["200"] = count ? feed_answer("The number.", http::texts::kContentTypePlain)
                                 : feed_answer("The page, or the entity.", texts::kContentTypeFeed);
        responses["400"] =
            feed_answer("OData's error: an option written wrongly.", texts::kContentTypeFeedError);
        responses["404"] = feed_answer("OData's error: no such set, or no entity with the key.",
                                       texts::kContentTypeFeedError);
        responses["406"] =
            feed_answer("OData's error: a $format or Accept other than JSON.", texts::kContentTypeFeedError);
        responses["501"] =
            feed_answer("OData's error: an option the feed does not take.", texts::kContentTypeFeedError);
    } else {
        return std::nullopt;
    }
    // The one call for all the GET routes of the feed, reached after whichever branch filled `op`
    // and `responses`. It passes the database flag, unlike the refusals above.
    add_responses(op, std::move(responses), true);
    return op;
}

// The resource and the operation a registered route serves, as the resources declare their routes.
struct ServedOperation {
    // Points into the catalog and owns nothing, so it is good for as long as the catalog's
    // declarations are.
    const Resource* resource;
    Operation operation;
};
// The router knows only a method and a path, so the resource is found by building each resource's
// paths again with route_path() and comparing. The first match is taken. A route that no resource
// declares, such as the health probe, gives nullopt.
std::optional<ServedOperation> resource_route_of(const http::RegisteredRoute& route) {
    for (const auto* resource : catalog())
        for (const auto& resource_route : resource_routes())
            if (route.method == resource_route.method && route.path == route_path(*resource, resource_route))
                return ServedOperation{resource, resource_route.operation};
    return std::nullopt;
}

// Whether the resource takes writes: its PATCH route is served.
bool takes_writes(std::span<const http::RegisteredRoute> routes, const Resource& resource) {
    // Reads the answer from the registered routes instead of the declaration: if the PATCH route
    // of this resource is among them, its POST and PUT are real writes too. The full list of
    // routes has to be passed, or a writable resource would be described as one that only accepts.
    for (const auto& resource_route : resource_routes())
        if (resource_route.operation == Operation::patch)
            for (const auto& route : routes)
                if (route.method == resource_route.method &&
                    route.path == route_path(resource, resource_route))
                    return true;
    return false;
}

// The operation of one registered route, from whatever declares it.
bj::object describe(const http::RegisteredRoute& route, std::span<const http::RegisteredRoute> routes) {
    // Resources are tried first, then the feed, then the service's fixed paths. Each test returns
    // as soon as it fits, so a route gets exactly one description.
    if (const auto served = resource_route_of(route))
        return resource_operation(*served->resource, served->operation, route.path,
                                  takes_writes(routes, *served->resource));
    if (auto feed = feed_operation(route)) return std::move(*feed);
    if (route.method == "GET" && route.path == http::texts::kPingPath) return ping_operation();
    if (route.method == "GET" && route.path == http::texts::kReadyPath) return ready_operation();
    if (route.method == "GET" && route.path == http::texts::kMetricsPath) return metrics_operation();
    if (route.method == "GET" && route.path == kOpenApiPath) return document_operation();
    if (route.method == "GET" && route.path == http::texts::kDocsPath) return docs_operation();
    // A file of the page is recognised by what precedes its parameter: the path differs from
    // kDocsPath, but becomes equal to it once the parameter part is taken off. The name of the
    // parameter does not matter.
    if (route.method == "GET" && route.path != http::texts::kDocsPath &&
        http::before_parameters(route.path) == http::texts::kDocsPath)
        return docs_file_operation(route.path);
    // A route nobody describes stops the making of the document. Whoever registers a new route has
    // to add a branch above, or registration of the document fails with the method and path in the
    // message.
    throw std::logic_error("the OpenAPI document has no description of the route " + route.method + " " +
                           route.path);
}

// The path of the first list among `routes`, if any.
std::optional<std::string_view> first_list_path(std::span<const http::RegisteredRoute> routes) {
    // The result is a view of the route's own path, so the routes have to outlive it. It serves as
    // the path in the examples, and its absence tells components() that there are no lists to
    // describe.
    for (const auto& route : routes)
        if (const auto served = resource_route_of(route); served && served->operation == Operation::list)
            return route.path;
    return std::nullopt;
}

std::string info_description(std::span<const http::RegisteredRoute> routes) {
    namespace texts = http::texts;
    // Within this function `texts` means http::texts, not the resources' own texts as elsewhere in
    // the namespace; a constant from resources/texts.h would need its full name here.
    const std::string authorization(texts::kAuthorizationHeader);
    std::string d =
        "The ERP's data as JSON: lists with query-string filters and deletes by key. Every request "
        "needs HTTP " +
        std::string(texts::kBasicScheme) + " credentials, in the " + authorization +
        " header or, when that is missing or blank, in a query parameter named " + authorization +
        ". Answers carry the CORS headers ";
    // The headers are written out from the same array of names and values, so one added there
    // appears here without any change.
    for (std::size_t i = 0; i < std::size(texts::kCorsHeaders); ++i) {
        if (i > 0) d += ", ";
        d += std::string(texts::kCorsHeaders[i].name) + ": " + std::string(texts::kCorsHeaders[i].value);
    }
    d += " (but for the answers that say they come without them); OPTIONS on any path answers 204 without "
         "credentials. A POST carrying " +
         listing(texts::kMethodOverrideHeaders) + " is handled as the method that header names. ";
    d += "Paths are case-sensitive; empty segments are ignored";
    // Takes the first route other than "/" as the example and stops: for "/modelo" the text reads
    // that "/modelo/" is "/modelo". The root is passed over because adding a slash to it would
    // illustrate nothing. Without another route the clause is left out.
    for (const auto& route : routes)
        if (route.path != "/") {
            const auto example = template_path(route.path);
            d += ", so " + in_quotes(example + "/") + " is " + in_quotes(example);
            break;
        }
    d += ". A path not listed here answers 404 " + in_quotes(texts::kNotFound) +
         ", a method not listed for a path 405 " + in_quotes(texts::kMethodNotAllowed) +
         " (on a path with a parameter, 404 for " + listing(http::kKnownMethods) +
         "); the connection is closed after any 404. Plain-text answers are sent as " +
         in_quotes(texts::kContentTypeText) + ", JSON answers as " + in_quotes(texts::kContentTypeJson) + ".";
    d += "\n\nThis document is generated by the service from its own code: the paths and methods are the "
         "routes its router serves; each resource's operations, parameters, row bound and answers come from "
         "the resource's declaration; every answer text, content type, header name and header value, and the "
         "rules above (headers, methods), are the constants the service itself answers and routes with.";
    return d;
}

// A description as CommonMark reads it, which is what OpenAPI makes of one: "*", "<" and a "_" that
// begins a word stand for themselves rather than open emphasis or a tag ("[Client <user>]", "holds \"*\"").
std::string markdown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The cast matters: isalnum is undefined for a negative char, which a byte of a UTF-8
        // sequence can be where char is signed.
        const bool word_start = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        if (c == '*' || c == '<' || (c == '_' && word_start)) out += '\\';
        out += c;
    }
    return out;
}

// Calls itself for members and elements, so the depth of the calls is the depth of the document.
// Members go out in the order in which they were added, which is what keeps the first example
// first.
void write(json::Writer& writer, const bj::value& value) {
    switch (value.kind()) {
    case bj::kind::object:
        writer.begin_object();
        for (const auto& member : value.get_object()) {
            const std::string_view key(member.key().data(), member.key().size());
            writer.key(key);
            // Descriptions are escaped here, at the last moment, so the code above can write plain
            // text. The is_string test matters because a row member may itself be called
            // "description": its value is then a schema object, which has to be walked like any
            // other.
            if (key == "description" && member.value().is_string()) {
                const auto& text = member.value().get_string();
                writer.string(markdown_text(std::string_view(text.data(), text.size())));
                continue;
            }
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
        // Every other string goes out without Markdown escapes; bodies, patterns and header names
        // have to reach the reader exactly as they are.
        writer.string(std::string_view(value.get_string().data(), value.get_string().size()));
        break;
    case bj::kind::int64:
        writer.integer(value.get_int64());
        break;
    case bj::kind::uint64:
        // Boost.JSON stores a number made from an unsigned type as uint64, which limits of an
        // unsigned type become. The cast keeps the value as long as it is below 2 to the power of
        // 63.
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
        // Indexing creates a null member the first time a path is seen, which the next line turns
        // into an object. A second method on the same path finds that object and joins it, so GET
        // and POST on one path share an item.
        auto& item = paths[template_path(route.path)];
        if (!item.is_object()) item = bj::object{};
        // OpenAPI wants the method names in lower case. describe() gets the whole list of routes
        // besides its own, because whether a POST or PUT really writes depends on another route
        // being served. It does not touch `paths`, so `item` stays valid during the call.
        item.get_object()[text::ascii_lower(route.method)] = describe(route, routes);
    }
    bj::object info{
        {"title", "WinZorvelAPI"}, {"version", str(version)}, {"description", str(info_description(routes))}};
    bj::object document{{"openapi", "3.1.0"}, {"info", std::move(info)}};
    // Relative: the service is wherever this document was fetched from.
    document["servers"] = bj::array{bj::object{
        {"url", "/"},
        {"description", "The service that serves this document, at the same scheme, host and port (HTTP, "
                        "HTTPS or both, as its settings open them)."}}};
    // The default for the whole document; add_responses() also states the same requirement on each
    // operation.
    document["security"] = security();
    document["paths"] = std::move(paths);
    // Made from the same routes as the paths, so the list components are present exactly when a
    // list operation refers to them.
    document["components"] = components(first_list_path(routes));

    std::string text;
    {
        // The writer fills `text` through the reference it is given. The inner block ends its life
        // before the return, so the text is complete and no longer in use when it is handed back.
        json::Writer writer(text);
        write(writer, document);
    }
    return text;
}

// The document lists the routes the router has at the moment of this call, so the other routes
// have to be registered first; one added later is served but not described. An undescribed route
// makes the call throw, after this route itself has been added.
void register_openapi(http::Router& router, std::string_view version) {
    // The route is registered first, so that the document lists it too; the text is made right after and
    // only read from then on.
    auto document = std::make_shared<std::string>();
    // The handler shares ownership of the string, which is still empty at this point and is filled
    // by the next statement. That statement has to assign into the same string: pointing
    // `document` at a new one would leave the handler with the empty text.
    router.add("GET", kOpenApiPath,
               [document](const http::Request&, http::Response& response) { response.send_json(*document); });
    *document = openapi_document(router.routes(), version);
}

} // namespace resources
