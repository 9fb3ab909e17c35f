// The OData feed; see feed.h.
//
// A set's request becomes list options (the list's own parser reads $filter, $select, $orderby, $top,
// $skip and $count; the feed adds the page, the key and the count of a /$count) and runs through the
// resource's ListRunner; the rows are written by the row encoder in its OData form, inside the set's
// envelope. The metadata document is written from the columns the lists answer, as each connection
// remembers them.
#include "resources/feed.h"

#include "http/negotiation.h"
#include "http/texts.h"
#include "resources/model.h"
#include "resources/options.h"
#include "resources/texts.h"
#include "text/utf8.h"
#include "json/odata.h"
#include "json/row_encoder.h"
#include "json/writer.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <optional>

namespace resources {
namespace {

// The metadata uses this twice: as the schema's Namespace and as the prefix of each EntitySet's
// EntityType. Clients resolve the one against the other, so both must come from this constant.
constexpr std::string_view kSchemaNamespace = "Zorvel";
constexpr std::string_view kContainerName = "Container";
constexpr std::string_view kSetParameter = "set";
constexpr std::string_view kPartParameter = "part";
// Plain JSON type with three uses: the content type of error answers, the type an Accept header is
// matched against, and the prefix a $format value may start with. Successful answers go out as
// kContentTypeFeed instead.
constexpr std::string_view kJsonType = texts::kContentTypeFeedError;
// OData's system query options that the feed does not take.
constexpr std::string_view kNotImplementedOptions[] = {"$expand", "$apply", "$search", "$compute", "$levels"};

std::string feed_path(std::string_view rest) {
    return std::string(texts::kFeedPath) + "/" + std::string(rest);
}

void odata_version(http::Response& response) {
    response.add_header(std::string(texts::kODataVersionHeader), std::string(texts::kODataVersion));
}

// `"key":"text"` (with the comma before it unless it is the first member), the text escaped.
void member(std::string& out, std::string_view key, std::string_view text, bool first = false) {
    if (!first) out += ',';
    out += '"';
    // The key is written as it stands, so callers pass literals that need no escaping; only the
    // text may come from a request or a declaration.
    out += key;
    out += "\":\"";
    json::append_escaped(out, text);
    out += '"';
}

// OData's error answer.
void odata_error(http::Response& response, int status, std::string_view message) {
    // A 404 gives {"error":{"code":"404","message":"..."}}: the code is the HTTP status again, as
    // a string.
    std::string body = "{\"error\":{";
    member(body, "code", std::to_string(status), true);
    // Messages can quote the request's path or segment, whose bytes need not be UTF-8, while a
    // JSON body has to be.
    member(body, "message", text::to_valid_utf8(message));
    body += "}}";
    response.status = status;
    odata_version(response);
    response.send_bytes(std::move(body), kJsonType);
}

// Whether an Accept header lets the answer go as `type`: no header, or one that names the type, its
// range or */* without refusing it.
bool accepts(std::string_view accept, std::string_view type) {
    if (accept.empty()) return true;
    const auto range = std::string(type.substr(0, type.find('/'))) + "/*";
    return std::ranges::any_of(http::header_list(accept), [&](const http::ListItem& item) {
        return !item.refused && (boost::beast::iequals(item.token, type) ||
                                 boost::beast::iequals(item.token, range) || item.token == "*/*");
    });
}

// Whether a text (an Accept header, a $format value) asks for IEEE754Compatible=true.
bool asks_ieee754(std::string_view text) {
    const std::string wanted = std::string(texts::kIeee754Compatible) + "=true";
    // The sum is on the left because the sizes are unsigned: `text.size() - wanted.size()` would
    // wrap for a text shorter than `wanted`. As written, such a text skips the loop and the answer
    // is false.
    for (std::size_t at = 0; at + wanted.size() <= text.size(); ++at)
        if (boost::beast::iequals(text.substr(at, wanted.size()), wanted)) return true;
    return false;
}

// The query option `name` in any case, or null.
const std::string* option(const http::QueryDict& query, std::string_view name) {
    // The dictionary is ordered, so the names that begin with '$' stand together: the walk starts
    // at the first of them and stops at the first name without it. The lookup cannot be a plain
    // find because clients may write $Format or $FORMAT. The pointer returned leads into `query`
    // and holds no longer than that dictionary does.
    for (auto it = query.lower_bound("$"); it != query.end() && it->first.starts_with('$'); ++it)
        if (boost::beast::iequals(it->first, name)) return &it->second;
    return nullptr;
}

// The odata.maxpagesize a Prefer header asks for, if any.
std::optional<int> preferred_page_size(std::string_view prefer) {
    // The preference may stand anywhere in the header, among others. A header without it, or with
    // anything but '=' directly after the name, counts as no preference rather than as an error.
    const auto at = prefer.find(texts::kMaxPageSizePreference);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = prefer.substr(at + texts::kMaxPageSizePreference.size());
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    int size = 0;
    // Parsing stops at the first character that is not a digit, so "=50, respond-async" gives 50.
    // Zero, a negative number, a number too large for an int and a missing one all give no
    // preference, and the configured page size stands.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
    if (error != std::errc() || end == rest.data() || size < 1) return std::nullopt;
    return size;
}

// What a set's request asks for, besides its list options.
enum class Shape { set, entity, count };

// A set's segment split into its name and the key in parentheses: "Bancos(17)", "Bancos(IdBanco=17)".
struct SetSegment {
    std::string_view name;
    std::optional<std::string_view> key;
    // False for a parenthesis left open or a key named after another column; the caller turns it
    // into a 400. The digits of the key are checked separately, by integer_literal.
    bool well_formed = true;
};

// For "Bancos(17)" the parenthesis is at 6 and the size is 10, so the key is the 10 - 6 - 2 = 2
// characters from 7, "17". The views returned point into `segment`, which has to outlive them.
SetSegment read_segment(std::string_view segment, std::string_view key_column) {
    SetSegment s;
    const auto open = segment.find('(');
    s.name = segment.substr(0, open);
    // This return comes before the look at segment.back(), which an empty segment does not have.
    if (open == std::string_view::npos) return s;
    if (segment.back() != ')') {
        s.well_formed = false;
        return s;
    }
    // The last character is ')' and `open` is the place of a '(', so they differ and the length
    // cannot go below zero. "Bancos()" gives a key that is present but empty, which
    // integer_literal then refuses.
    auto key = segment.substr(open + 1, segment.size() - open - 2);
    if (const auto equals = key.find('='); equals != std::string_view::npos) {
        // The column's name must match exactly, case included. The key is cut out even on a
        // mismatch, since the flag alone decides the refusal.
        if (key.substr(0, equals) != key_column) s.well_formed = false;
        key.remove_prefix(equals + 1);
    }
    s.key = key;
    return s;
}

// A key literal: an integer of at most 18 digits, with an optional sign.
bool integer_literal(std::string_view key) {
    // The key is later pasted into the text of a filter, so nothing but digits and one leading
    // minus may pass. Eighteen digits fit a signed 64-bit integer, whose largest value has
    // nineteen. A lone "-" is empty once the sign is gone, and a "+" is refused.
    if (!key.empty() && key.front() == '-') key.remove_prefix(1);
    return !key.empty() && key.size() <= 18 &&
           std::ranges::all_of(key, [](char c) { return c >= '0' && c <= '9'; });
}

// The names and types of a set's properties, from the columns its list answers.
struct Property {
    // The name as property_names gives it, which need not be the column's own spelling; the
    // metadata's key reference has to use this one.
    std::string name;
    json::odata::EdmType type;
    bool nullable;
};

// Property i describes column i. The metadata relies on that order when it finds the key among the
// columns and takes the property at the same index, so no column may be skipped or moved here.
std::vector<Property> properties_of(const PublishedColumns& published, std::string_view key) {
    std::vector<std::string_view> names;
    for (const auto& c : published.columns)
        names.push_back(c.name);
    auto property_names = json::odata::property_names(names);
    std::vector<Property> properties;
    for (std::size_t i = 0; i < published.columns.size(); ++i) {
        const auto& c = published.columns[i];
        // A key property is never null (the key column is one that tells every row apart).
        properties.push_back({std::move(property_names[i]), json::odata::edm_type(c),
                              c.nullable && !boost::beast::iequals(c.name, key)});
    }
    return properties;
}

// The vocabularies the metadata's annotations use, and those annotations: every set is read-only, with
// neither $expand nor $search; the service takes no batch; it asks for HTTP Basic credentials. Tools that
// read annotations (the OData TC's converter to OpenAPI among them) describe the feed as it is; those
// that do not, ignore them.
constexpr std::string_view kVocabularies =
    R"(<edmx:Reference Uri="https://oasis-tcs.github.io/odata-vocabularies/vocabularies/Org.OData.Core.V1.xml">)"
    R"(<edmx:Include Namespace="Org.OData.Core.V1" Alias="Core"/></edmx:Reference>)"
    R"(<edmx:Reference Uri="https://oasis-tcs.github.io/odata-vocabularies/vocabularies/Org.OData.Capabilities.V1.xml">)"
    R"(<edmx:Include Namespace="Org.OData.Capabilities.V1" Alias="Capabilities"/></edmx:Reference>)"
    R"(<edmx:Reference Uri="https://oasis-tcs.github.io/odata-vocabularies/vocabularies/Org.OData.Authorization.V1.xml">)"
    R"(<edmx:Include Namespace="Org.OData.Authorization.V1" Alias="Auth"/></edmx:Reference>)";
// Goes into every EntitySet element. It states what the handlers do: refuse_write answers 501 to
// the writing methods, and set() answers 501 to $expand and $search. A change to either side needs
// the other changed too.
constexpr std::string_view kReadOnlySet =
    R"(<Annotation Term="Capabilities.InsertRestrictions"><Record>)"
    R"(<PropertyValue Property="Insertable" Bool="false"/></Record></Annotation>)"
    R"(<Annotation Term="Capabilities.UpdateRestrictions"><Record>)"
    R"(<PropertyValue Property="Updatable" Bool="false"/></Record></Annotation>)"
    R"(<Annotation Term="Capabilities.DeleteRestrictions"><Record>)"
    R"(<PropertyValue Property="Deletable" Bool="false"/></Record></Annotation>)"
    R"(<Annotation Term="Capabilities.ExpandRestrictions"><Record>)"
    R"(<PropertyValue Property="Expandable" Bool="false"/></Record></Annotation>)"
    R"(<Annotation Term="Capabilities.SearchRestrictions"><Record>)"
    R"(<PropertyValue Property="Searchable" Bool="false"/></Record></Annotation>)";
// Goes once into the EntityContainer, after its sets, for it speaks of the whole service.
constexpr std::string_view kContainerAnnotations =
    R"(<Annotation Term="Capabilities.BatchSupported" Bool="false"/>)"
    R"(<Annotation Term="Auth.Authorizations"><Collection><Record Type="Auth.Http">)"
    R"(<PropertyValue Property="Name" String="Basic"/>)"
    R"(<PropertyValue Property="Description" String="HTTP Basic: the API user, or a client of the settings"/>)"
    R"(<PropertyValue Property="Scheme" String="basic"/></Record></Collection></Annotation>)"
    R"(<Annotation Term="Auth.SecuritySchemes"><Collection><Record>)"
    R"(<PropertyValue Property="Authorization" String="Basic"/></Record></Collection></Annotation>)";

// Values are escaped, names are not: a name has to be a literal that is valid in XML.
void attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    http::append_escaped_html(out, value);
    out += '"';
}

void annotation(std::string& out, std::string_view term, std::string_view text) {
    out += "<Annotation";
    attribute(out, "Term", term);
    attribute(out, "String", text);
    out += "/>";
}

// `key_property` has to be the name of one of `properties`, not the column's name, or the
// PropertyRef would point at a property the type does not declare.
void entity_type(std::string& out, const Resource& resource, const std::vector<Property>& properties,
                 std::string_view key_property) {
    out += "<EntityType";
    attribute(out, "Name", resource.name);
    out += "><Key><PropertyRef";
    attribute(out, "Name", key_property);
    out += "/></Key>";
    for (const auto& p : properties) {
        out += "<Property";
        attribute(out, "Name", p.name);
        attribute(out, "Type", json::odata::edm_name(p.type.edm));
        // CSDL takes a property without this attribute as nullable, so only the false case is
        // written.
        if (!p.nullable) attribute(out, "Nullable", "false");
        // Zero stands for no length to declare, and the attribute is left out.
        if (p.type.max_length > 0) attribute(out, "MaxLength", std::to_string(p.type.max_length));
        // Scale is written even when it is 0, so a reader need not know the default.
        if (p.type.edm == json::odata::Edm::decimal) {
            attribute(out, "Precision", std::to_string(p.type.precision));
            attribute(out, "Scale", std::to_string(p.type.scale));
        }
        // Values carry milliseconds.
        if (p.type.edm == json::odata::Edm::date_time_offset || p.type.edm == json::odata::Edm::time_of_day)
            attribute(out, "Precision", "3");
        out += "/>";
    }
    out += "</EntityType>";
}

// Holds one ListRunner per published set, in the order given, and answers every route of the feed.
// The handlers share a single const instance; apart from the size hint in last_size_, nothing in
// it changes after construction. Each handler drops or refuses the sets the client may not read
// before it touches the database for them.
class Feed {
public:
    // Each runner gets its own copy of the connection source but keeps references to its resource
    // and to the log, so both must outlive the feed. The pointers in `sets` are followed without a
    // check and must not be null.
    Feed(std::span<const Resource* const> sets, ConnectionSource connect, PageSize page_size,
         const logging::Logger& log)
        : page_size_(std::move(page_size)), log_(log) {
        for (const auto* resource : sets)
            runners_.push_back(std::make_unique<ListRunner>(*resource, connect, log));
    }

    void service_document(const http::Request& request, http::Response& response,
                          const http::Handling& handling) const {
        // acceptable() has already answered 406 when it returns false, so the handler just leaves.
        if (!acceptable(request, response, kJsonType)) return;
        std::string body = "{";
        member(body, "@odata.context", feed_path(texts::kMetadataSegment), true);
        body += ",\"value\":[";
        // Sets the client may not read are skipped, so the comma depends on whether one was
        // written before, not on the position in the loop.
        bool first = true;
        for (const auto& runner : runners_) {
            const auto& resource = runner->resource();
            if (!may_read(resource, handling)) continue;
            body += first ? "{" : ",{";
            first = false;
            member(body, "name", resource.name, true);
            member(body, "kind", "EntitySet");
            // A relative URL: resolved against the context above, "Bancos" lands beside the
            // metadata document, under the feed's path.
            member(body, "url", resource.name);
            body += '}';
        }
        body += "]}";
        odata_version(response);
        response.send_bytes(std::move(body), texts::kContentTypeFeed);
    }

    void metadata(const http::Request& request, http::Response& response,
                  const http::Handling& handling) const {
        const auto* format = option(request.query(), texts::kFormatOption);
        if ((format && *format != "xml" && !format->starts_with(texts::kContentTypeMetadata)) ||
            !accepts(request.header("Accept"), texts::kContentTypeMetadata))
            return odata_error(response, 406, "the metadata document is served as application/xml only");
        // Each set contributes to two places of the document, its type and its entry in the
        // container. Both strings grow only after the set's columns and key are known, so a set
        // that is left out leaves no half behind, such as an EntitySet naming a type that is
        // absent.
        std::string types, container;
        for (const auto& runner : runners_) {
            const auto& resource = runner->resource();
            if (!may_read(resource, handling)) continue;
            // Each set's columns as its list knows them, remembered with the connection.
            auto model = runner->create_model(request, response, db::Intent::read_only);
            // create_model has already written the 500 answer.
            if (!model) return;
            PublishedColumns published;
            try {
                published = model->columns();
            } catch (const db::Error& e) {
                // A table the database lacks leaves its set out; any other failure fails the document.
                if (e.kind == db::ErrorKind::refused || e.kind == db::ErrorKind::unknown_column) {
                    log_.warning("the feed's metadata leaves out " + std::string(resource.name) +
                                 ", whose columns the database does not give: " + e.what());
                    continue;
                }
                // A failure that does not concern this one table ends the request with the error
                // page; going on would present a document short of sets that do exist.
                return runner->fail_list(e, request, response);
            }
            const auto key = key_column(resource);
            auto properties = properties_of(published, key);
            const auto key_at = std::ranges::find_if(
                published.columns, [&](const db::Column& c) { return boost::beast::iequals(c.name, key); });
            // An entity type has to name its key, so a key column that is not among the columns
            // fails the whole document. Names are compared without case, since the declaration and
            // the database may spell them differently.
            if (key_at == published.columns.end()) {
                log_.error("the feed's metadata: the key column " + std::string(key) + " of " +
                           std::string(resource.name) + " is not among its columns");
                return http::send_error_page(request, response, texts::kListFailed);
            }
            // Valid because properties_of keeps the order of the columns: the key's distance from
            // the first column is also its property's index.
            const auto& key_property =
                properties[static_cast<std::size_t>(key_at - published.columns.begin())].name;
            entity_type(types, resource, properties, key_property);
            container += "<EntitySet";
            attribute(container, "Name", resource.name);
            attribute(container, "EntityType",
                      std::string(kSchemaNamespace) + "." + std::string(resource.name));
            container += ">";
            annotation(container, "Core.Description", "The rows of the list " + std::string(resource.path));
            container += kReadOnlySet;
            container += "</EntitySet>";
        }
        // Built last because the schema puts all entity types before the container, while the loop
        // yields a piece of each per set.
        std::string body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<edmx:Edmx xmlns:edmx=\"http://docs.oasis-open.org/odata/ns/edmx\" Version=\"4.0\">" +
            std::string(kVocabularies) +
            "<edmx:DataServices><Schema xmlns=\"http://docs.oasis-open.org/odata/ns/edm\"";
        attribute(body, "Namespace", kSchemaNamespace);
        body += ">" + types + "<EntityContainer";
        attribute(body, "Name", kContainerName);
        body += ">" + container + std::string(kContainerAnnotations) +
                "</EntityContainer></Schema></edmx:DataServices></edmx:Edmx>";
        odata_version(response);
        response.send_bytes(std::move(body), texts::kContentTypeMetadata);
    }

    // Serves both the set's path and the one with a further segment. The checks run from the
    // address to the details: segment, set, permission, key, query options, accepted type. A
    // client without permission therefore gets its 403 before anything is said about its key or
    // options, and no connection is asked for until all have passed.
    void set(const http::Request& request, http::Response& response, http::Handling& handling) const {
        // Empty on the route that has no such parameter; otherwise the count segment is the one
        // value taken.
        const auto part = request.param(kPartParameter);
        if (!part.empty() && part != texts::kCountSegment)
            return odata_error(response, 404, "no resource at " + std::string(request.path()));
        const auto segment = request.param(kSetParameter);
        const ListRunner* runner = nullptr;
        SetSegment named;
        for (const auto& r : runners_) {
            // The segment is read anew for each set because the key column it may name differs
            // from one to the next. On a match the loop stops with `named` read for that set;
            // without one, its name still serves the 404, as the name does not depend on the key
            // column.
            named = read_segment(segment, key_column(r->resource()));
            if (named.name == r->resource().name) {
                runner = r.get();
                break;
            }
        }
        if (runner == nullptr)
            return odata_error(response, 404, "no entity set named \"" + std::string(named.name) + "\"");
        const auto& resource = runner->resource();
        if (!may_read(resource, handling))
            return odata_error(response, 403, "the client may not read " + std::string(resource.name));
        const Shape shape = !part.empty() ? Shape::count : named.key ? Shape::entity : Shape::set;
        // A key together with a count is refused here too: "Bancos(17)/$count" gets a 400, so from
        // here on a key means a single entity.
        if (!named.well_formed || (named.key && !integer_literal(*named.key)) || (named.key && !part.empty()))
            return odata_error(response, 400,
                               "the key of " + std::string(resource.name) +
                                   " is an integer: " + std::string(resource.name) + "(17)");
        const auto& query = request.query();
        for (const auto name : kNotImplementedOptions)
            if (option(query, name))
                return odata_error(response, 501, std::string(name) + " is not supported");
        bool ieee754 = asks_ieee754(request.header("Accept"));
        // A copy, because $format is dealt with here and taken out before the list's parser reads
        // the options. `query` keeps it for the lookup.
        http::QueryDict options_query = query;
        if (const auto* format = option(query, texts::kFormatOption)) {
            if (*format != "json" && !format->starts_with(kJsonType))
                return odata_error(response, 406, "$format: the feed answers application/json only");
            // Either source is enough: the parameter in the Accept header or in $format.
            ieee754 = ieee754 || asks_ieee754(*format);
            std::erase_if(options_query,
                          [](const auto& p) { return boost::beast::iequals(p.first, texts::kFormatOption); });
        }
        // A count is answered as plain text, so a client that does not take JSON may still ask for
        // one.
        if (shape != Shape::count && !acceptable(request, response, kJsonType)) return;
        ListOptions options;
        try {
            // The parser also gets the query as it was sent, the text after the '?', or an empty
            // view where the target has none.
            const auto question = request.target().find('?');
            options = read_options(options_query,
                                   question == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(request.target()).substr(question + 1),
                                   kMaxSkip);
        } catch (const BadOption& e) {
            return odata_error(response, 400, e.what());
        }
        // Has to come after read_options and before the run: it keeps the client's $top in `page`
        // and then overwrites options.top with the rows of this page.
        Page page = page_of(request, options, shape);
        // A count and an entity have no next page, so their $select stays as the client gave it.
        if (shape == Shape::set) continuable(options, key_column(resource));
        if (named.key) {
            const std::string by_key = std::string(key_column(resource)) + " eq " + std::string(*named.key);
            // The parentheses matter because `and` binds tighter than `or`. With the filter "A eq
            // 1 or B eq 2" and key 17 the result is "(A eq 1 or B eq 2) and IdBanco eq 17";
            // without them the key would restrict the second half alone.
            options.filter = options.filter ? "(" + *options.filter + ") and " + by_key : by_key;
        }
        // The options parser is shared with the list, which can answer CSV; the feed writes JSON
        // whatever was asked.
        options.csv.reset();
        options.property_names = true;
        // The name=value filters stay empty, as the feed filters through options.filter. The rows
        // answer captures this call's locals by reference, so it must not be kept or called after
        // run returns.
        runner->run(request, {}, options, response, handling,
                    {[&](const ResultSet& result, http::Response& answer) {
                         answer_set(request, *runner, shape, page, ieee754, result, answer, handling);
                     },
                     [](const BadOption& e, http::Response& answer) { odata_error(answer, 400, e.what()); }});
    }

    void refuse_write(const http::Request&, http::Response& response) const {
        odata_error(response, 501, "the feed is read-only: writes are not supported");
    }

private:
    // What a page holds and what follows it: the client's $top, and the rows of this page.
    struct Page {
        // Stays empty where the client gave no $top, which answer_set reads as no limit on the
        // pages that follow.
        std::optional<std::int64_t> top; // the client's
        int rows = 0;
        std::optional<int> preferred; // an odata.maxpagesize the page applied
    };

    // The page the request is answered with: the page size, or a smaller odata.maxpagesize preferred,
    // within the client's $top; a count or an entity needs one row.
    Page page_of(const http::Request& request, ListOptions& options, Shape shape) const {
        // With a page size of 100, a preference of 20 and $top=50: size becomes 20, rows is
        // min(20, 50) = 20, and page.top stays 50 for the next link to count down from.
        Page page;
        page.top = options.top;
        // Asked at each request, so a changed setting takes effect on the next page. A value out
        // of range is replaced by the default rather than brought to the nearest limit.
        int size = page_size_ ? page_size_() : texts::kDefaultFeedPageSize;
        if (size < 1 || size > texts::kMaxFeedPageSize) size = texts::kDefaultFeedPageSize;
        if (const auto preferred = preferred_page_size(request.header(texts::kPreferHeader))) {
            page.preferred = *preferred;
            size = std::min(size, *preferred);
        }
        // After the preference, so that a page size asked for cannot raise it above one row.
        if (shape != Shape::set) size = 1;
        // Compared in 64 bits because $top may exceed an int; the smaller of the two is at most
        // `size`, so the cast back loses nothing.
        page.rows = static_cast<int>(std::min<std::int64_t>(size, options.top.value_or(size)));
        options.given = true;
        options.top = page.rows;
        // A count's answer is the total itself, so the total is requested even when the client did
        // not send $count.
        options.count = options.count || shape == Shape::count;
        return page;
    }

    // Runs as the rows answer of ListRunner::run. `page` carries what page_of decided, since the
    // options then held only this page's limit and no longer the client's $top.
    void answer_set(const http::Request& request, const ListRunner& runner, Shape shape, const Page& page,
                    bool ieee754, const ResultSet& result, http::Response& response,
                    const http::Handling& handling) const {
        const auto& resource = runner.resource();
        odata_version(response);
        if (shape == Shape::count) {
            // The row selected along with the total is ignored.
            response.send_bytes(std::to_string(result.total.value_or(0)), http::texts::kContentTypePlain);
            return;
        }
        if (shape == Shape::entity && result.empty)
            return odata_error(response, 404, "no " + std::string(resource.name) + " with that key");
        const auto format = ieee754 ? json::Format::odata_ieee754_compatible : json::Format::odata;
        // The last set's size, plus an eighth, serves as the first guess for this body: 8000 bytes
        // last time reserves 9000. It is shared by all sets and may be stale; a wrong guess costs
        // memory or a reallocation, not a wrong answer, and relaxed order is enough because no
        // other data hangs on it.
        const auto expected = last_size_.load(std::memory_order_relaxed);
        std::string body = handling.body_buffer(expected + expected / 8);
        std::string context = feed_path(texts::kMetadataSegment) + "#" + std::string(resource.name);
        if (shape == Shape::entity) {
            std::string rows;
            // Written to a string of its own because the array's brackets have to be cut off. On
            // failure write_rows has already put the error page in the response, so nothing more
            // may be sent.
            if (!runner.write_rows(request, result, format, rows, response)) return;
            // The one row's object, its members after the context: "[{...}]" without the brackets.
            body = "{";
            member(body, "@odata.context", context + "/$entity", true);
            if (rows.size() > 3) body += ',';
            // From index 2, past "[{", for size - 3 characters, which drops the final "]" as well.
            // [{"a":1}] has 9 characters, and the 6 taken are "a":1}, so the object's closing
            // brace comes from here and none is added.
            body.append(rows, 2, rows.size() - 3);
        } else {
            body = "{";
            member(body, "@odata.context", context, true);
            if (result.total) body += ",\"@odata.count\":" + std::to_string(*result.total);
            body += ",\"value\":";
            // Starts with `more` false, so an empty result, which skips write_rows, gets "[]" and
            // no next link.
            std::optional<ListRunner::Written> written = ListRunner::Written{};
            if (result.empty)
                body += "[]";
            else if (!(written = runner.write_rows(request, result, format, body, response)))
                return;
            // The next page while rows remain and the client's $top wants more; it continues after this
            // page's last row, and asks for what remains of the $top.
            const std::int64_t given = page.rows;
            // A client with $top=50 and pages of 20 gets links asking for 30, then for 10. On that
            // third page $top is 10 and so are the rows given; 10 > 10 is false and the chain
            // ends, even if the table has more rows.
            if (written->more && (!page.top || *page.top > given)) {
                auto next = next_target(request.target(), result, *written);
                // The link must carry the remainder: with the original $top each page would count
                // from 50 again and the client would receive more rows than it asked for.
                if (page.top)
                    next = with_page_parameter(next, {texts::kTopOption}, texts::kTopOption,
                                               std::to_string(*page.top - given));
                member(body, "@odata.nextLink", next);
            }
            body += '}';
            // Before the body is moved into the response below. Entities do not store their size,
            // as one small object would spoil the guess for the next set.
            last_size_.store(body.size(), std::memory_order_relaxed);
        }
        // Tells the client its preference was taken into account; for a count or an entity the
        // preference plays no part and is not mentioned.
        if (page.preferred && shape == Shape::set)
            response.add_header(std::string(texts::kPreferenceAppliedHeader),
                                std::string(texts::kMaxPageSizePreference) + "=" +
                                    std::to_string(*page.preferred));
        response.send_bytes(std::move(body), ieee754 ? std::string(texts::kContentTypeFeed) + ";" +
                                                           std::string(texts::kIeee754Compatible) + "=true"
                                                     : std::string(texts::kContentTypeFeed));
    }

    // A $select that leaves out the key or a column of the $orderby gets them added: the next page
    // continues after the values of those columns in the page's last row, so that no row is answered twice
    // or missed while rows come and go; the rows carry these properties too.
    static void continuable(ListOptions& options, std::string_view key) {
        // Without a $select there is nothing to complete.
        if (options.select.empty()) return;
        // Compares without case, so that a column the client spelled differently is not selected
        // twice.
        const auto add = [&options](std::string_view name) {
            if (std::ranges::none_of(options.select,
                                     [name](const std::string& s) { return boost::beast::iequals(s, name); }))
                options.select.emplace_back(name);
        };
        // With $select=Nombre, $orderby=Fecha and the key IdBanco the selection becomes Nombre,
        // Fecha, IdBanco: the client's own columns stay first. The loop walks options.order while
        // add() grows options.select, so its iterator stays valid.
        for (const auto& order : options.order)
            add(order.name);
        add(key);
    }

    static std::string_view key_column(const Resource& resource) {
        // A resource without a declared key falls back on its row key. Metadata, key lookups and
        // paging all go through this function, and so agree on the column.
        return resource.key.empty() ? resource.row_key : resource.key;
    }

    static bool may_read(const Resource& resource, const http::Handling& handling) {
        // Asks for the right to GET the resource's own path, so whoever may read the list may read
        // the set. Where the handling has no such check, every set is readable.
        return !handling.allows || handling.allows("GET", resource.path);
    }

    // On false the 406 is already written, and the caller has to return without touching the
    // response.
    static bool acceptable(const http::Request& request, http::Response& response, std::string_view type) {
        if (accepts(request.header("Accept"), type)) return true;
        odata_error(response, 406, "the feed answers " + std::string(type) + " only");
        return false;
    }

    PageSize page_size_;
    const logging::Logger& log_;
    std::vector<std::unique_ptr<ListRunner>> runners_;
    // Mutable because the handlers are const, atomic because requests may run at the same time.
    mutable std::atomic<std::size_t> last_size_{0};
};

} // namespace

// The count's path is built on the set's, with one more parameter, so both deliver the set's
// segment under the same name. The order of the values has to follow the members of FeedPaths.
FeedPaths feed_paths() {
    const std::string set = http::with_parameter(texts::kFeedPath, kSetParameter);
    return {std::string(texts::kFeedPath), feed_path(texts::kMetadataSegment), set,
            http::with_parameter(set, kPartParameter)};
}

void register_feed(http::Router& router, std::span<const Resource* const> sets, ConnectionSource connect,
                   PageSize page_size, const logging::Logger& log) {
    // Each handler holds a copy of this pointer, so the feed lives as long as the router keeps any
    // of them.
    const auto feed = std::make_shared<const Feed>(sets, std::move(connect), std::move(page_size), log);
    const auto paths = feed_paths();
    router.add("GET", paths.service,
               [feed](const http::Request& request, http::Response& response, http::Handling& handling) {
                   feed->service_document(request, response, handling);
               });
    // Marked as blocking because the handler itself waits for the database, with a connection and
    // a look at the columns for each set it may show.
    router.add(
        "GET", paths.metadata,
        [feed](const http::Request& request, http::Response& response, http::Handling& handling) {
            feed->metadata(request, response, handling);
        },
        http::Blocking::yes);
    // One handler for both paths; set() tells them apart by whether the second parameter is there.
    // Its list is first tried on the I/O thread under a deadline, hence `rarely` rather than
    // `yes`.
    for (const auto& path : {paths.set, paths.count}) {
        router.add(
            "GET", path,
            [feed](const http::Request& request, http::Response& response, http::Handling& handling) {
                feed->set(request, response, handling);
            },
            http::Blocking::rarely);
        // Refused on both paths before the set's name is looked at, so a write to an unknown set
        // gets the 501 as well, not a 404.
        for (const auto method : {"POST", "PUT", "PATCH", "DELETE"})
            router.add(method, path, [feed](const http::Request& request, http::Response& response) {
                feed->refuse_write(request, response);
            });
    }
}

} // namespace resources
