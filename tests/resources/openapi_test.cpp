// The OpenAPI document at /openapi.json, fetched over HTTP: its structure as clients read it, that it
// lists exactly the routes the router serves, that it states each resource's declaration, and that the
// answers the service really gives are the ones it documents (status, content type, body).
#include "resources/catalog.h"
#include "resources/openapi.h"
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

namespace {

using namespace testing_resources;
namespace bj = boost::json;

// Anything that is not a string reads as "", so a caller that tests for empty text catches a
// wrongly typed value and an empty one alike.
std::string text(const bj::value& v) {
    return v.is_string() ? std::string(v.get_string()) : std::string();
}

// Null both when v is no object and when it lacks the name, where at() would throw. The pointer
// leads into v, which has to outlive it.
const bj::value* member(const bj::value& v, std::string_view name) {
    return v.is_object() ? v.get_object().if_contains(name) : nullptr;
}

// A status other than 200 is recorded without stopping, since a function that returns a value
// cannot use ASSERT. The body is parsed all the same, and a body that is not JSON makes bj::parse
// throw, which ends the calling test or suite setup.
bj::value fetch_document(RunningService& service) {
    const auto a = service.client().send(request("GET", "/openapi.json", auth_header()));
    EXPECT_EQ(a.status, 200) << a.body;
    return bj::parse(a.body);
}

// A value, or the component a "$ref" in it names ("#/components/<kind>/<name>").
const bj::value& resolve(const bj::value& document, const bj::value& v) {
    // Only one step is followed: a component that is itself a reference comes back as it stands.
    // The result refers into document or is v itself, so neither may be a temporary that dies
    // before it.
    const auto* ref = member(v, "$ref");
    if (!ref) return v;
    const auto target = text(*ref);
    const std::string prefix = "#/components/";
    if (!target.starts_with(prefix)) throw std::runtime_error("external reference " + target);
    // For "#/components/parameters/top" the prefix is 13 characters long and the next slash is at
    // 23, which gives the kind "parameters" and the name "top".
    const auto slash = target.find('/', prefix.size());
    const auto* kind = member(document.at("components"), target.substr(prefix.size(), slash - prefix.size()));
    const auto* found = kind ? member(*kind, target.substr(slash + 1)) : nullptr;
    if (!found) throw std::runtime_error("unresolved reference " + target);
    return *found;
}

// "/bancos/:id" -> "/bancos/{id}", independently of the generator.
std::string template_of(const std::string& router_path) {
    // Each ":name" segment becomes "{name}", so "/odata/:set/:part" gives "/odata/{set}/{part}". A
    // path without parameters passes unchanged, and a $ in it, as in "/odata/$metadata", stays
    // literal because only the replacement text gives $ a meaning.
    static const std::regex parameter("/:([^/]+)");
    return std::regex_replace(router_path, parameter, "/{$1}");
}

// The document writes its methods in lower case and the router in upper case; this brings the
// first to the second. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char may hold.
std::string upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The structure clients rely on; every problem found, as text.
std::vector<std::string> structure_problems(const bj::value& doc) {
    // Problems are gathered rather than thrown, so one run reports them together. Members read
    // with at() are the exception: when one is missing, at() throws and the check ends there.
    std::vector<std::string> problems;
    const auto problem = [&](std::string p) { problems.push_back(std::move(p)); };
    if (text(doc.at("openapi")) != "3.1.0") problem("openapi is not 3.1.0");
    if (text(doc.at("info").at("title")).empty() || text(doc.at("info").at("version")).empty())
        problem("info lacks title or version");

    // Kept for the operations below, whose security requirements may name only schemes declared
    // here.
    const auto& schemes = doc.at("components").at("securitySchemes").as_object();
    // One scheme of type http with the scheme basic is enough; others may stand beside it.
    bool basic = false;
    for (const auto& [name, scheme] : schemes)
        basic = basic || (text(scheme.at("type")) == "http" && text(scheme.at("scheme")) == "basic");
    if (!basic) problem("no Basic security scheme");

    // Every reference anywhere resolves.
    std::function<void(const bj::value&)> references = [&](const bj::value& v) {
        // resolve is called only for its exception: a value without "$ref" returns at once, and a
        // reference that leads nowhere becomes a problem while the walk goes on. The walk descends
        // through the members as written and never enters the target of a reference, so components
        // that refer to each other cannot make it loop.
        if (v.is_object()) {
            try {
                resolve(doc, v);
            } catch (const std::exception& e) {
                problem(e.what());
            }
            for (const auto& [k, m] : v.get_object())
                references(m);
        } else if (v.is_array()) {
            for (const auto& e : v.get_array())
                references(e);
        }
    };
    references(doc);

    // The keys an OpenAPI path item may use for operations, in lower case. Any other key under a
    // path is reported, including those OpenAPI allows there for other purposes, such as
    // "parameters".
    static const std::set<std::string> methods = {"get",   "put",  "post",    "delete",
                                                  "patch", "head", "options", "trace"};
    static const std::regex path_parameter("\\{([^}]+)\\}");
    std::set<std::string> operation_ids;
    // Each path is checked together with its operations: the names in its braces are collected
    // first, and each operation's declared path parameters are then compared with them.
    for (const auto& [path_key, item] : doc.at("paths").as_object()) {
        const std::string path(path_key);
        if (!path.starts_with("/")) problem("path " + path + " does not begin with /");
        // For "/odata/{set}/{part}" this ends up as {part, set}.
        std::set<std::string> templated;
        for (auto it = std::sregex_iterator(path.begin(), path.end(), path_parameter);
             it != std::sregex_iterator(); ++it)
            templated.insert((*it)[1]);
        for (const auto& [method_key, op] : item.as_object()) {
            const std::string where = std::string(method_key) + " " + path;
            if (!methods.contains(std::string(method_key))) problem(where + ": not a method");
            // insert tells through second whether the id was new. Ids must be unique across the
            // whole document, so the set lives outside the loop over paths.
            if (!operation_ids.insert(text(op.at("operationId"))).second)
                problem(where + ": operationId repeated");
            // In OpenAPI an empty security list means that no credentials are needed, so it counts
            // as a problem here.
            const auto& security = op.at("security").as_array();
            if (security.empty()) problem(where + ": no security");
            for (const auto& requirement : security)
                for (const auto& [scheme, scopes] : requirement.as_object())
                    if (!schemes.contains(scheme)) problem(where + ": unknown scheme " + std::string(scheme));
            std::set<std::string> declared;
            // OpenAPI identifies a parameter by name and place together: "id" in the path and "id"
            // in the query are two parameters, while a second "id" in the query is a repetition.
            std::set<std::pair<std::string, std::string>> parameters;
            if (const auto* list = member(op, "parameters"))
                for (const auto& listed : list->as_array()) {
                    // A listed parameter may be written in place or refer to a shared component;
                    // resolving it first lets both be checked alike.
                    const auto& p = resolve(doc, listed);
                    const auto name = text(p.at("name")), in = text(p.at("in"));
                    if (!parameters.emplace(name, in).second)
                        problem(where + ": parameter " + name + " repeated");
                    if (!std::set<std::string>{"query", "path", "header", "cookie"}.contains(in))
                        problem(where + ": parameter " + name + " in " + in);
                    if (!member(p, "schema")) problem(where + ": parameter " + name + " without schema");
                    // OpenAPI demands required: true on a path parameter, since a path without it
                    // would be another path. A missing member and a false one are both reported.
                    if (in == "path") {
                        declared.insert(name);
                        if (!member(p, "required") || !p.at("required").as_bool())
                            problem(where + ": path parameter " + name + " not required");
                    }
                }
            // Comparing the sets catches both directions: a name in braces that nobody declares,
            // and a declared path parameter that the template does not contain.
            if (declared != templated) problem(where + ": path parameters differ from the template");
            const auto& responses = op.at("responses").as_object();
            if (responses.empty()) problem(where + ": no responses");
            for (const auto& [status, r] : responses) {
                // Only three-digit codes pass. The key "default" and ranges such as "4XX", though
                // valid in OpenAPI, are reported as problems.
                if (!std::regex_match(std::string(status), std::regex("[1-5][0-9][0-9]")))
                    problem(where + ": status " + std::string(status));
                const auto& response = resolve(doc, r);
                if (text(response.at("description")).empty())
                    problem(where + " " + std::string(status) + ": no description");
                // A response without content is accepted, for answers that have no body. Where
                // content is listed, each media type needs a schema, because the answer tests hold
                // real bodies against it.
                if (const auto* content = member(response, "content"))
                    for (const auto& [type, media] : content->as_object())
                        if (!member(media, "schema"))
                            problem(where + " " + std::string(status) + " " + std::string(type) +
                                    ": no schema");
            }
        }
    }
    return problems;
}

// Whether `instance` satisfies the parts of a schema this document uses; the first mismatch, or "".
std::string mismatch(const bj::value& schema, const bj::value& instance) {
    // Looks up one keyword of the schema, null when it is absent, in which case that keyword sets
    // no limit. Keywords that are never looked up here have no effect on the result either.
    const auto s = [&](std::string_view k) { return member(schema, k); };
    if (const auto* type = s("type")) {
        const auto t = text(*type);
        // Only these four type names can match; any other name, or a list of types, which text()
        // reads as "", makes each instance fail. An integer must be held as int64: 3 passes and
        // 3.0, parsed as a double, does not.
        const bool ok = (t == "string" && instance.is_string()) || (t == "object" && instance.is_object()) ||
                        (t == "array" && instance.is_array()) || (t == "integer" && instance.is_int64());
        if (!ok) return "not of type " + t;
    }
    // Bounds are compared only for integers. The bound goes through to_number because the schema
    // may hold it as another kind of number than int64.
    if (instance.is_int64()) {
        if (const auto* m = s("minimum"); m && instance.as_int64() < m->to_number<std::int64_t>())
            return "too small";
        if (const auto* m = s("maximum"); m && instance.as_int64() > m->to_number<std::int64_t>())
            return "too big";
    }
    if (const auto* c = s("const"); c && *c != instance) return "not the constant " + text(*c);
    if (const auto* e = s("enum")) {
        const auto& values = e->as_array();
        if (std::find(values.begin(), values.end(), instance) == values.end()) return "not in the enum";
    }
    // regex_search follows JSON Schema, where a pattern may match anywhere in the text; a schema
    // that means the whole text has to anchor it with ^ and $.
    if (const auto* p = s("pattern"); p && !std::regex_search(text(instance), std::regex(text(*p))))
        return "does not match " + text(*p);
    // The size is checked before the items, and the first failing item ends the check. Nested
    // messages build up a path: a row whose idcateqp is a string gives "item idcateqp not of type
    // integer".
    if (instance.is_array()) {
        const auto size = static_cast<std::int64_t>(instance.as_array().size());
        if (const auto* m = s("minItems"); m && size < m->to_number<std::int64_t>()) return "too few items";
        if (const auto* m = s("maxItems"); m && size > m->to_number<std::int64_t>()) return "too many items";
        if (const auto* items = s("items"))
            for (const auto& item : instance.as_array())
                if (auto why = mismatch(*items, item); !why.empty()) return "item " + why;
    }
    if (instance.is_object()) {
        const auto& object = instance.as_object();
        if (const auto* required = s("required"))
            for (const auto& name : required->as_array())
                if (!object.contains(name.as_string())) return "lacks " + text(name);
        // A member with a declared schema is checked against it. An undeclared one is refused only
        // when additionalProperties is literally false, since JSON Schema allows further members
        // by default.
        const auto* properties = s("properties");
        for (const auto& [name, value] : object) {
            const auto* property = properties ? member(*properties, name) : nullptr;
            if (property) {
                if (auto why = mismatch(*property, value); !why.empty()) return std::string(name) + " " + why;
            } else if (const auto* extra = s("additionalProperties");
                       extra && extra->is_bool() && !extra->as_bool()) {
                return "has the undeclared member " + std::string(name);
            }
        }
    }
    return "";
}

// One service and one parsed document serve the whole suite, as starting a service for each test
// would be repeated work. The tests only read document_, so they can run in any order, and
// references into it stay good throughout.
class OpenApiDocument : public testing::Test {
protected:
    // The service must exist before the document can be fetched from it. An exception in either
    // step leaves the tests without their shared state.
    static void SetUpTestSuite() {
        service_ = std::make_unique<RunningService>();
        document_ = fetch_document(*service_);
    }
    // Ends the service with the suite instead of leaving it to the destruction of static objects
    // at exit. document_ is a separate value and does not depend on the service once parsed.
    static void TearDownTestSuite() { service_.reset(); }
    // The path is the templated one, such as "/bancos/{id}", and the method is in lower case. An
    // unknown path or method throws from at() and so fails the test that asked.
    static const bj::value& operation(const std::string& path, const std::string& method) {
        return document_.at("paths").at(path).at(method);
    }
    static inline std::unique_ptr<RunningService> service_;
    static inline bj::value document_;
};

TEST_F(OpenApiDocument, ServedAsAsciiJsonBehindAuthentication) {
    // The document is no exception to authentication: without credentials the answer is the
    // refusal, not the document.
    const auto refused = service_->client().send(request("GET", "/openapi.json"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, "Authorization not found");

    const auto a = service_->client().send(request("GET", "/openapi.json", auth_header()));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(a.header("Access-Control-Allow-Origin"), "*");
    // From 0x20 to 0x7E, so line breaks are excluded as well as non-ASCII bytes. Where char is
    // signed, a byte of 0x80 or more is negative and fails the lower bound; where it is unsigned,
    // it fails the upper one.
    EXPECT_TRUE(std::all_of(a.body.begin(), a.body.end(), [](char c) { return c >= 0x20 && c < 0x7F; }));
    // Non-ASCII names are escaped, and read back whole.
    EXPECT_NE(a.body.find("Ag\\u00EAncia"), std::string::npos);
    // Compared with the copy fetched at suite setup, so this also shows that two requests get the
    // same document.
    EXPECT_EQ(bj::parse(a.body), document_);
}

TEST_F(OpenApiDocument, HasTheStructureClientsRead) {
    // Each problem becomes a failure of its own, so the log lists them one by one instead of
    // showing only that the list was not empty.
    const auto problems = structure_problems(document_);
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    EXPECT_TRUE(problems.empty());
}

// Compared with what the router says it serves, not with a list of our own: a route added without the
// document following fails here (and, before that, stops the service at creation).
TEST_F(OpenApiDocument, DescribesEveryRegisteredRouteAndNothingElse) {
    // Both sides are brought to one spelling, such as "DELETE /bancos/{id}": the router's paths
    // lose their colons and the document's methods become upper case.
    std::set<std::string> served, documented;
    for (const auto& route : service_->service().front().router().routes())
        served.insert(route.method + " " + template_of(route.path));
    for (const auto& [path, item] : document_.at("paths").as_object())
        for (const auto& [method, op] : item.as_object())
            documented.insert(upper(std::string(method)) + " " + std::string(path));
    // Equality works both ways: a served route that is not documented fails, and so does a
    // documented one that is not served.
    EXPECT_EQ(documented, served);
    // The six resources with their four routes each, the probes, the metrics, the document itself, the
    // page that shows it with its files, and the OData feed: its service document, metadata, sets and
    // counts, and the four writes it refuses on the sets and the counts.
    EXPECT_EQ(served.size(), 6u * 4u + 6u + 4u + 2u * 4u);
    // The total above is 24 + 6 + 4 + 8 = 42. It would stay the same if one route took the place
    // of another in both sets, so some routes are also looked for by name.
    EXPECT_TRUE(served.contains("GET /odata"));
    EXPECT_TRUE(served.contains("GET /odata/$metadata"));
    EXPECT_TRUE(served.contains("GET /odata/{set}"));
    EXPECT_TRUE(served.contains("GET /odata/{set}/{part}"));
    EXPECT_TRUE(served.contains("GET /docs"));
    EXPECT_TRUE(served.contains("GET /docs/{file}"));
    EXPECT_TRUE(served.contains("GET /ready"));
    EXPECT_TRUE(served.contains("GET /metrics"));
    EXPECT_TRUE(served.contains("GET /openapi.json"));
    EXPECT_TRUE(served.contains("GET /ping"));
}

TEST_F(OpenApiDocument, StatesEachResourcesFiltersKeyAndRowBound) {
    for (const auto* resource : resources::catalog()) {
        const std::string base(resource->path);
        SCOPED_TRACE(base);
        const auto& list = operation(base, "get");
        std::vector<std::string> names;
        for (const auto& listed : list.at("parameters").as_array()) {
            const auto& p = resolve(document_, listed);
            EXPECT_EQ(text(p.at("in")), "query");
            // A parameter that leaves out "required" is optional by default, so an absent member
            // is as good as false.
            EXPECT_FALSE(member(p, "required") && p.at("required").as_bool());
            names.push_back(text(p.at("name")));
        }
        // The expected order is the resource's own filters as declared, then the eight list
        // options. The vectors are compared in order, and the check of the overview's $orderby
        // further down finds it by its position in this sequence.
        std::vector<std::string> expected(resource->filters.begin(), resource->filters.end());
        expected.insert(expected.end(), {"$filter", "$select", "$orderby", "$top", "$skip", "$skiptoken",
                                         "$count", "$format"});
        EXPECT_EQ(names, expected);
        const auto& rows =
            list.at("responses").at("200").at("content").at("application/json; charset=UTF-8").at("schema");
        EXPECT_EQ(text(rows.at("type")), "array");
        EXPECT_EQ(rows.at("maxItems").to_number<int>(), 500);
        EXPECT_NE(text(list.at("description")).find("At most 500 rows"), std::string::npos);

        const auto& removal = operation(base + "/{id}", "delete").at("responses");
        // A resource without a key can never delete a row, so its removal must not document a 200.
        // For the others, the answer to a removal has to require exactly one member, the key
        // column.
        if (resource->key.empty()) {
            EXPECT_FALSE(removal.as_object().contains("200"));
        } else {
            const auto& echo = resolve(document_, removal.at("200"))
                                   .at("content")
                                   .at("application/json; charset=UTF-8")
                                   .at("schema");
            EXPECT_EQ(echo.at("required"), bj::array{bj::string(resource->key.data(), resource->key.size())});
        }
    }
    // text() returns a temporary string; binding it to a const reference keeps it alive to the end
    // of the test.
    const auto& persons = text(operation("/pessoafj", "get").at("description"));
    EXPECT_NE(persons.find("every column but NFe_HostPass and NFe_CertificadoPass"), std::string::npos);
    const auto& invoices = text(operation("/viewnotas001", "get").at("description"));
    EXPECT_NE(invoices.find("duplicates removed, ordered by Nota"), std::string::npos);
}

// The list options as each list documents them: their schemas and bounds, the columns they may name, the
// headers of a page and the answer to an option written wrongly.
TEST_F(OpenApiDocument, DescribesTheListOptionsOfEveryList) {
    // Expected schemas are written as JSON text and compared as parsed values, so the order of
    // members and the spacing do not matter.
    const auto parse = [](const char* json) { return bj::parse(json); };
    for (const auto* resource : resources::catalog()) {
        const std::string base(resource->path);
        SCOPED_TRACE(base);
        const auto& list = operation(base, "get");
        // The pointers lead into document_, either to the listed parameter or to the component it
        // refers to. They stay good because nothing changes document_ during the suite.
        std::map<std::string, const bj::value*> options;
        for (const auto& listed : list.at("parameters").as_array()) {
            const auto& p = resolve(document_, listed);
            if (text(p.at("name")).starts_with("$")) options[text(p.at("name"))] = &p;
        }
        // Asserted rather than expected: the lines below use operator[], which yields a null
        // pointer for a name that was not found, and they dereference it.
        ASSERT_EQ(options.size(), 8u);
        EXPECT_EQ(options["$top"]->at("schema"), parse(R"({"type":"integer","minimum":1,"maximum":500})"));
        EXPECT_EQ(options["$skip"]->at("schema"),
                  parse(R"({"type":"integer","minimum":0,"maximum":2147483647})"));
        EXPECT_EQ(options["$skiptoken"]->at("schema"),
                  parse(R"({"type":"string","pattern":"^[A-Za-z0-9_-]+$"})"));
        EXPECT_EQ(options["$count"]->at("schema"), parse(R"({"type":"boolean"})"));
        EXPECT_EQ(options["$format"]->at("schema"), parse(R"({"type":"string","enum":["csv","json"]})"));
        EXPECT_EQ(options["$filter"]->at("schema").at("maxLength").to_number<int>(), 2000);
        EXPECT_NE(text(options["$filter"]->at("description")).find("At most 2000 bytes"), std::string::npos);
        EXPECT_NE(text(options["$top"]->at("description")).find("from 1 to 500"), std::string::npos);
        // The descriptions use the resource's first filter as their example, so each resource in
        // the catalog needs at least one filter.
        const std::string first(resource->filters.front());
        // These are the three options whose text names columns, so each of them has to list the
        // withheld ones and keep them out of its examples.
        for (const auto* naming : {"$filter", "$select", "$orderby"}) {
            SCOPED_TRACE(naming);
            const auto description = text(options[naming]->at("description"));
            EXPECT_NE(description.find("without regard to case, such as " + first), std::string::npos);
            // A withheld column is named only to say that it cannot be.
            for (const auto withheld : resource->withheld) {
                EXPECT_NE(description.find(withheld), std::string::npos);
                for (const auto& [name, example] : options[naming]->at("examples").as_object())
                    EXPECT_EQ(text(example.at("value")).find(withheld), std::string::npos) << name;
            }
            // Both sides are booleans, so this checks two things at once: the remark is there when
            // columns are withheld, and absent when there are none.
            EXPECT_EQ(description.find("cannot be named") != std::string::npos, !resource->withheld.empty());
        }
        const auto& responses = list.at("responses");
        // The headers may be shared components, hence the resolve on each of them below.
        const auto& headers = responses.at("200").at("headers");
        EXPECT_NE(text(resolve(document_, headers.at("Link")).at("description")).find("rel=\"next\""),
                  std::string::npos);
        EXPECT_EQ(resolve(document_, headers.at("X-Total-Count")).at("schema").at("type"), "integer");
        // CSV is documented beside JSON under the same 200, since $format selects between them. An
        // option written wrongly is answered in plain text.
        EXPECT_TRUE(responses.at("200").at("content").as_object().contains("text/csv; charset=utf-8"));
        const auto& refused = resolve(document_, responses.at("400"));
        EXPECT_TRUE(refused.at("content").as_object().contains("text/plain; charset=utf-8"));
    }
    // The overview's own order, and the column that keeps its pages stable.
    const auto& order = resolve(document_, operation("/viewnotas001", "get")
                                               .at("parameters")
                                               .as_array()
                                               .at(resources::ViewNotas001.filters.size() + 2));
    // order is the $orderby parameter: after the filters come $filter at +0, $select at +1 and
    // $orderby at +2.
    EXPECT_NE(text(order.at("description")).find("Without it, the page is ordered by Nota"),
              std::string::npos);
    EXPECT_NE(text(order.at("description")).find("descending, then IdNota"), std::string::npos);
}

// The generator has to throw rather than leave a route out, and its message has to name that
// route. /ping comes first in the list as a route it does know, so the refusal is due to /extra.
TEST(OpenApiGenerator, RefusesARouteItCannotDescribe) {
    const std::vector<http::RegisteredRoute> routes = {{"GET", "/ping"}, {"GET", "/extra"}};
    try {
        // Expected to throw; if it returns, the next line fails the test, which would otherwise
        // pass without checking anything.
        resources::openapi_document(routes, "1.0");
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("GET /extra"), std::string::npos) << e.what();
    }
    // A resource route under another method is not the resource's either.
    EXPECT_THROW(resources::openapi_document(std::vector<http::RegisteredRoute>{{"PATCH", "/bancos"}}, "1.0"),
                 std::logic_error);
}

constexpr const char* kCategories = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40));
CREATE TABLE "Modelo" ("IdMDL" int NOT NULL PRIMARY KEY, "NomeMDL" varchar(60),
                       "IdCatEQP" int REFERENCES "CategEQP" ("IdCatEQP"));
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'NOTEBOOK'), (3, 'SERVIDOR');
INSERT INTO "Modelo" VALUES (10, 'LaserJet Pro', 1);
)";

// One request and the documented answer it should get. The path is the template from the document,
// so a request for /categeqp/3 is paired with "/categeqp/{id}".
struct AnswerCase {
    // Becomes part of the test's name, so it must be unique and made only of letters, digits and
    // underscores, as GoogleTest requires.
    std::string name;
    std::string request;
    std::string path; // the documented path and method that answer it
    std::string method;
    int status;
    std::vector<std::string> headers = {}; // headers the answer carries, each documented for it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AnswerCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases share one database, yet their order does not matter to the paged lists: Delete removes
// category 3 and leaves 1 and 2, so ListPage with $top=1 still has a next page to link to and
// ListLastPage with $skip=1 still has a row. ListPagePastTheEnd skips 9 rows, more than the script
// inserts.
std::vector<AnswerCase> answer_cases() {
    const auto auth = auth_header();
    // InsertInvalidJson sends this header without credentials and expects 400, not 401: a
    // malformed body is refused before the credentials are looked at.
    const std::string json = "Content-Type: application/json\r\n";
    // A list that finds no row is expected as 404, not as an empty array. A removal that finds
    // none is still a 200: DeleteHexKey names key 31 (0x1F), which the script does not insert.
    // Basic credentials without a colon are expected as 500, unlike the other credential errors,
    // which give 401.
    return {
        {"ListRows", request("GET", "/categeqp?GrupoEQP=*O*", auth), "/categeqp", "get", 200},
        {"ListPattern", request("GET", "/modelo?NomeMDL=laser*", auth), "/modelo", "get", 200},
        {"ListNothing", request("GET", "/categeqp?GrupoEQP=NONE", auth), "/categeqp", "get", 404},
        {"ListPage",
         request("GET", "/categeqp?$top=1&$count=true", auth),
         "/categeqp",
         "get",
         200,
         {"Link", "X-Total-Count"}},
        {"ListLastPage", request("GET", "/categeqp?$select=grupoeqp&$orderby=GrupoEQP%20desc&$skip=1", auth),
         "/categeqp", "get", 200},
        {"ListFilteredPage",
         request("GET", "/modelo?$filter=startswith(NomeMDL,'laser')&$count=true", auth),
         "/modelo",
         "get",
         200,
         {"X-Total-Count"}},
        {"ListPagePastTheEnd", request("GET", "/categeqp?$skip=9", auth), "/categeqp", "get", 404},
        {"ListTopOutOfBounds", request("GET", "/categeqp?$top=501", auth), "/categeqp", "get", 400},
        {"ListUnknownColumn", request("GET", "/categeqp?$orderby=Nope", auth), "/categeqp", "get", 400},
        {"ListBadFilter", request("GET", "/categeqp?$filter=GrupoEQP%20eq", auth), "/categeqp", "get", 400},
        {"ListFails", request("GET", "/bairros", auth), "/bairros", "get", 500},
        {"ListMalformedQuery", request("GET", "/bancos?x=%zz", auth), "/bancos", "get", 500},
        {"Delete", request("DELETE", "/categeqp/3", auth), "/categeqp/{id}", "delete", 200},
        {"DeleteHexKey", request("DELETE", "/categeqp/0x1F", auth), "/categeqp/{id}", "delete", 200},
        {"DeleteBadKey", request("DELETE", "/categeqp/abc", auth), "/categeqp/{id}", "delete", 400},
        {"DeleteRefused", request("DELETE", "/categeqp/1", auth), "/categeqp/{id}", "delete", 400},
        {"DeleteFromOverview", request("DELETE", "/viewnotas001/1", auth), "/viewnotas001/{id}", "delete",
         400},
        {"Insert", request("POST", "/categeqp", auth + json, "{}"), "/categeqp", "post", 200},
        {"InsertInvalidJson", request("POST", "/categeqp", json, "{"), "/categeqp", "post", 400},
        {"InsertOverriddenToPatch", request("POST", "/categeqp", auth + "X-HTTP-Method-Override: PATCH\r\n"),
         "/categeqp", "post", 405},
        {"Update", request("PUT", "/bancos/1", auth), "/bancos/{id}", "put", 200},
        {"Ping", request("GET", "/ping", auth), "/ping", "get", 200},
        {"PingWithoutCredentials", request("GET", "/ping"), "/ping", "get", 401},
        {"PingBearer", request("GET", "/ping", "Authorization: Bearer x\r\n"), "/ping", "get", 401},
        {"PingWrongPassword", request("GET", "/ping", auth_header(kUser, "nope")), "/ping", "get", 401},
        {"PingCredentialsWithoutColon",
         request("GET", "/ping", "Authorization: Basic " + testing_http::base64("nocolon") + "\r\n"), "/ping",
         "get", 500},
        {"Document", request("GET", "/openapi.json", auth), "/openapi.json", "get", 200},
        {"Ready", request("GET", "/ready", auth), "/ready", "get", 200},
        {"ReadyWithoutCredentials", request("GET", "/ready"), "/ready", "get", 401},
        {"Metrics", request("GET", "/metrics", auth), "/metrics", "get", 200},
    };
}

// The service and its database are created once, so a row deleted by one case is gone for those
// that run after it.
class OpenApiAnswers : public SharedServiceSuite<AnswerCase, ServiceWithDatabase> {
protected:
    static void SetUpTestSuite() {
        shared_ = std::make_unique<ServiceWithDatabase>(kCategories);
        // Fetched from the same service that answers the cases, so both sides of the comparison
        // come from one running instance.
        document_ = fetch_document(shared_->service());
    }
    static inline bj::value document_;
};

// What the service answers is what the document says it answers: the status is listed for the
// operation, the content type is one it lists (or there is no body when it lists none), the body fits
// the schema, and a documented header has its documented value.
TEST_P(OpenApiAnswers, AreTheDocumentedOnes) {
    const auto& c = GetParam();
    const auto a = shared_->service().client().send(c.request);
    // Stops here on another status, because the lookups that follow would compare the body with
    // the documentation of a different answer. The body is printed, as it usually says why.
    ASSERT_EQ(a.status, c.status) << a.body;
    const auto& responses = document_.at("paths").at(c.path).at(c.method).at("responses");
    const auto* documented = member(responses, std::to_string(a.status));
    ASSERT_NE(documented, nullptr) << "status " << a.status << " is not documented";
    const auto& response = resolve(document_, *documented);
    const auto* content = member(response, "content");
    // With no content documented, the answer must have neither a body nor a Content-Type. The rest
    // of the test needs a media type, so it ends here, and the case's headers are not looked at.
    if (!content) {
        EXPECT_EQ(a.body, "");
        EXPECT_FALSE(a.has("Content-Type"));
        return;
    }
    // The whole header value is the key, charset included: "application/json" alone would not find
    // "application/json; charset=UTF-8".
    const auto* media = member(*content, a.header("Content-Type"));
    ASSERT_NE(media, nullptr) << "content type " << a.header("Content-Type") << " is not documented";
    const bool is_json = a.header("Content-Type").starts_with("application/json");
    // A body that is not JSON is checked as one string value, which fits a schema of type string.
    const bj::value body = is_json ? bj::parse(a.body) : bj::value(bj::string(a.body));
    EXPECT_EQ(mismatch(media->at("schema"), body), "") << a.body;
    const auto* headers = member(response, "headers");
    // This loop requires the headers the case names, both in the answer and in the document. The
    // next one goes the other way and checks the value of each documented header that did arrive.
    for (const auto& name : c.headers) {
        EXPECT_TRUE(a.has(name)) << name;
        EXPECT_TRUE(headers && member(*headers, name)) << name << " is not documented";
    }
    if (headers)
        for (const auto& [name, listed] : headers->as_object()) {
            // A documented header may be absent, as Link is when no page follows; the case names
            // those that must be present.
            if (!a.has(name)) continue;
            const auto& header = resolve(document_, listed);
            // A header's text, read as the type its schema gives.
            const auto value = a.header(name);
            // At most 18 digits, which always fit in 64 bits, so stoll cannot overflow: the
            // largest int64 has 19. The text "3" is read as the integer 3, while "-1" or an empty
            // value stays a string and then fails an integer schema.
            const bool digits =
                !value.empty() && value.size() < 19 &&
                std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            const bj::value read = text(header.at("schema").at("type")) == "integer" && digits
                                       ? bj::value(std::stoll(value))
                                       : bj::value(bj::string(value));
            EXPECT_EQ(mismatch(header.at("schema"), read), "") << name << ": " << value;
        }
}

// Names each case after its name member instead of its index, so a failure reads as ListRows
// rather than 0.
INSTANTIATE_TEST_SUITE_P(Cases, OpenApiAnswers, testing::ValuesIn(answer_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(OpenApiAnswersWithoutDatabase, ConnectionFailureIsDocumented) {
    // The settings point to a database file that does not exist. The service still starts and
    // still serves its document, so the failure shows only in requests that need the database.
    RunningService service(testing_resources::sqlite_settings("missing.db"));
    const auto document = fetch_document(service);
    // Each entry gives the method, the target to request and the path template under which the
    // document describes it.
    for (const auto& [method, target, path] : {std::tuple{"GET", "/categeqp", "/categeqp"},
                                               std::tuple{"DELETE", "/categeqp/1", "/categeqp/{id}"}}) {
        const auto a = service.client().send(request(method, target, auth_header()));
        EXPECT_EQ(a.status, 500);
        std::string lower_method(method);
        for (auto& ch : lower_method)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const auto& response =
            resolve(document, document.at("paths").at(path).at(lower_method).at("responses").at("500"));
        // at() throws when the answer's content type is not among the documented ones, which fails
        // the test as well.
        const auto& media = response.at("content").at(a.header("Content-Type"));
        // The body has to equal one of the documented examples exactly; fitting the schema would
        // not be enough, since any text fits a plain string schema.
        bool listed = false;
        for (const auto& [name, example] : media.at("examples").as_object())
            listed = listed || text(example.at("value")) == a.body;
        EXPECT_TRUE(listed) << a.body;
    }
    // Readiness reports the missing database as 503, where the resource routes answer 500.
    const auto ready = service.client().send(request("GET", "/ready", auth_header()));
    EXPECT_EQ(ready.status, 503);
    const auto& not_ready =
        resolve(document, document.at("paths").at("/ready").at("get").at("responses").at("503"));
    EXPECT_EQ(mismatch(not_ready.at("content").at(ready.header("Content-Type")).at("schema"),
                       bj::value(bj::string(ready.body))),
              "")
        << ready.body;
}

// The official OpenAPI 3.1 schema, where the machine has a validator for it (the Python package
// openapi-spec-validator); the structural check above runs everywhere.
TEST_F(OpenApiDocument, ValidatesAgainstTheOpenApiSchema) {
    // The import fails with a non-zero exit status when the package is missing, and so does the
    // shell when there is no python3; both skip the test instead of failing it.
    if (std::system("python3 -c 'import openapi_spec_validator' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openapi-spec-validator is not installed";
    testing_files::TempFolder dir;
    const auto file = dir / "openapi.json";
    // Written from the parsed document rather than from the bytes received; the validator reads
    // the same values either way.
    testing_files::write_file(file, bj::serialize(document_));
    // The file name goes in as an argument, which Python sees as sys.argv[1], so the program text
    // does not depend on it.
    const std::string command = "python3 -c 'import json, sys; from openapi_spec_validator import validate; "
                                "validate(json.load(open(sys.argv[1])))' '" +
                                file.string() + "'";
    // validate raises an exception on an invalid document, which makes Python exit with a non-zero
    // status. What it found is printed to the test's standard error.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
