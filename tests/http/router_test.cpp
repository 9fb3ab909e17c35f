// Route matching: literal before parameter, the parameter's look-ahead on the method, 404 and 405.
#include "http/router.h"

#include <gtest/gtest.h>

namespace {

// Each route gets a handler that writes its own name and the value of its parameter into one
// shared string, so a single comparison tells which route ran and what it was given. The matrix
// sends one method and target through a fresh router and checks status, handler and error body.
// The later tests cover a malformed escape, the blocking level of a route and the list of
// registered routes. The handlers hold a reference to the string, so it must outlive each
// dispatch.
void add_routes(http::Router& router, std::string& hit) {
    auto handler = [&hit](std::string name) {
        return [&hit, name](const http::Request& request, http::Response&) {
            hit = name + "[" + std::string(request.param("Id")) + "]";
        };
    };
    router.add("GET", "/bancos", handler("list"));
    router.add("POST", "/bancos", handler("insert"));
    router.add("PUT", "/bancos/:id", handler("update"));
    router.add("DELETE", "/bancos/:id", handler("delete"));
    router.add("GET", "/bancos/todos", handler("literal"));
    router.add("GET", "ping", handler("ping"));
}

// One row of the matrix. A status of 404 or 405 also fixes the expected body, so a row needs no
// field for it.
struct RouteCase {
    const char* method;
    const char* target;
    int status;
    const char* hit; // handler that ran, with its id parameter
};

class RouterMatrix : public testing::TestWithParam<RouteCase> {};

// No handler touches the response, so a 200 is the status it has when nobody sets one. The handler
// string starts empty and stays so when nothing ran, which is how the 404 and 405 rows prove that
// no handler was called on the way to the error.
TEST_P(RouterMatrix, PicksHandlerOrAnswers) {
    std::string hit;
    http::Router router;
    add_routes(router, hit);
    const auto& c = GetParam();
    http::Request request(c.method, c.target, {}, {});
    http::Response response;
    http::Handling handling;
    router.dispatch(request, response, handling);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(hit, c.hit) << c.method << " " << c.target;
    if (c.status == 404) {
        EXPECT_EQ(response.body(), "Not Found");
    }
    if (c.status == 405) {
        EXPECT_EQ(response.body(), "Method Not Allowed");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouterMatrix,
    testing::Values(RouteCase{"GET", "/bancos", 200, "list[]"}, RouteCase{"GET", "/bancos/", 200, "list[]"},
                    RouteCase{"GET", "//bancos", 200, "list[]"},
                    RouteCase{"GET", "/bancos?x=1", 200, "list[]"}, RouteCase{"GET", "/Bancos", 404, ""},
                    RouteCase{"GET", "/ping/", 200, "ping[]"},
                    RouteCase{"DELETE", "/bancos/17", 200, "delete[17]"},
                    RouteCase{"DELETE", "/bancos/%41", 200, "delete[A]"},
                    RouteCase{"DELETE", "/bancos/a+b", 200, "delete[a b]"},
                    RouteCase{"PUT", "/bancos/1", 200, "update[1]"},
                    // The parameter child is only taken when it leads to the method.
                    RouteCase{"GET", "/bancos/5", 404, ""}, RouteCase{"POST", "/bancos/5", 404, ""},
                    RouteCase{"PATCH", "/bancos/5", 404, ""}, RouteCase{"HEAD", "/bancos/5", 404, ""},
                    RouteCase{"FOO", "/bancos/5", 405, ""},
                    // A literal child wins over the parameter and is not given up.
                    RouteCase{"GET", "/bancos/todos", 200, "literal[]"},
                    RouteCase{"DELETE", "/bancos/todos", 405, ""},
                    RouteCase{"DELETE", "/bancos/:id", 200, "delete[:id]"},
                    RouteCase{"PUT", "/bancos", 405, ""}, RouteCase{"DELETE", "/bancos", 405, ""},
                    RouteCase{"PATCH", "/bancos", 405, ""}, RouteCase{"HEAD", "/bancos", 405, ""},
                    RouteCase{"DELETE", "/bancos/1/2", 404, ""}, RouteCase{"GET", "/", 404, ""},
                    RouteCase{"GET", "", 404, ""}, RouteCase{"GET", "/nothing", 404, ""}));

// The route is chosen on the raw segment and the value is decoded before the handler is called.
// "%zz" therefore matches /bancos/:id, then makes dispatch throw with the handler string
// untouched. Callers of dispatch must expect this exception as well as an error status.
TEST(RouterParameters, MalformedEscapeInChosenParameterThrows) {
    std::string hit;
    http::Router router;
    add_routes(router, hit);
    http::Request request("DELETE", "/bancos/%zz", {}, {});
    http::Response response;
    http::Handling handling;
    EXPECT_THROW(router.dispatch(request, response, handling), text::EncodingError);
    EXPECT_EQ(hit, "");
}

} // namespace

namespace {

// The level is asked by method and target, without a request or a dispatch. Leaving out the last
// argument of add means Blocking::no, as the POST route shows.
TEST(RouterBlocking, TellsHowMuchTheMatchedHandlersMayWait) {
    using http::Blocking;
    http::Router router;
    const auto nothing = [](const http::Request&, http::Response&) {};
    router.add("GET", "/bancos", nothing, Blocking::rarely);
    router.add("POST", "/bancos", nothing);
    router.add("DELETE", "/bancos/:id", nothing, Blocking::yes);
    // Two handlers on one route: the one that waits most decides.
    router.add("GET", "/pessoas", nothing, Blocking::rarely);
    // The strongest level is neither the first nor the last of the three added for this route, so
    // a router that kept either of those would fail here.
    router.add("GET", "/pessoas", nothing, Blocking::yes);
    router.add("GET", "/pessoas", nothing);
    EXPECT_EQ(router.blocking("GET", "/bancos/"), Blocking::rarely);
    // The same target makes dispatch throw; here it must answer, so the lookup matches the
    // parameter without decoding it.
    EXPECT_EQ(router.blocking("DELETE", "/bancos/%zz"), Blocking::yes);
    EXPECT_EQ(router.blocking("GET", "/pessoas"), Blocking::yes);
    EXPECT_EQ(router.blocking("POST", "/bancos"), Blocking::no);
    // A target that no route takes for this method has no handler that could wait, so the answer
    // is Blocking::no and not an error.
    EXPECT_EQ(router.blocking("GET", "/bancos/1"), Blocking::no);
    EXPECT_EQ(router.blocking("GET", "/nothing"), Blocking::no);
}

} // namespace

namespace {

// The routes as registered, each method and path once, with the path in one spelling whatever slashes it
// was written with: what a description of the service is built from.
TEST(RouterRoutes, ListsEachRegisteredMethodAndPathOnceInOrder) {
    http::Router router;
    const auto nothing = [](const http::Request&, http::Response&) {};
    router.add("GET", "bancos/", nothing);
    router.add("DELETE", "//bancos/:id", nothing);
    router.add("GET", "/bancos", nothing); // a second handler for the same route
    router.add("GET", "/", nothing);
    router.add("POST", "ping", nothing);
    // Order is that of first registration: the second GET for /bancos adds no entry and does not
    // move the first. "bancos/", "//bancos/:id" and "ping" all come back with one leading slash
    // and none at the end, while the root stays "/".
    const std::vector<http::RegisteredRoute> expected = {
        {"GET", "/bancos"}, {"DELETE", "/bancos/:id"}, {"GET", "/"}, {"POST", "/ping"}};
    EXPECT_EQ(router.routes(), expected);
}

} // namespace
