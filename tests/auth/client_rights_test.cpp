// Clients with rights of their own and hashed passwords, as clients meet them: over HTTP on loopback,
// against a real SQLite file; the rights' and the hashes' text forms; the program's --hash-password.
#include "app/command_line.h"
#include "auth/password_hash.h"
#include "auth/rights.h"
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

// Tests clients, their rights and their password hashes at three levels: running services asked
// over HTTP, direct calls into the auth and app functions, and the built program started as a
// child process. The HTTP tests get their settings text from client_settings() and their tables
// from kTables, and request_for() turns a row of the case table into request bytes. The single
// hash from hashed_secret() is shared by settings, cases and unit tests, so they all speak of the
// same salt. Each TwoServices object starts its services first and makes the database file
// afterwards.
extern char** environ;

namespace {

using namespace testing_resources;

// The case table relies on these rows: categories 2 and 3 get deleted by permitted requests, 1
// must stay first for the list with $top=1, and 4 is the target of the refused deletes. Take care
// when renumbering.
constexpr const char* kTables = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40));
CREATE TABLE "Modelo" ("IdMDL" int NOT NULL PRIMARY KEY, "NomeMDL" varchar(60), "IdCatEQP" int);
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'NOTEBOOK'), (3, 'SERVIDOR'), (4, 'MONITOR');
INSERT INTO "Modelo" VALUES (10, 'LaserJet Pro', 1), (11, 'ThinkPad', 2);
)";

constexpr const char* kReaderPassword = "r3ader-secret";
constexpr const char* kLimitedPassword = "l1mited-secret";
// The tests' near miss, "h4shed-secreT", differs from this only in the case of its last letter, so
// change both together.
constexpr const char* kHashedPassword = "h4shed-secret";

// The stored form of kHashedPassword, made once, when a test first needs it: the slow hash costs a quarter
// second (seconds under the sanitizers), which every start of the test program would pay if the case table
// below, built while the tests are registered, made it.
const std::string& hashed_secret() {
    // A function's static is initialised once, even when threads race to it. Hashing again would
    // give another text, as the salt is new each time, and comparisons with the text in the
    // settings would then fail.
    static const std::string stored = auth::hash_password(kHashedPassword);
    return stored;
}
// A case's password that stands for hashed_secret(), sent in its place.
constexpr const char* kStoredHashAsPassword = "(the stored hash of kHashedPassword)";

// The first call also pays for the slow hash. The limited client's Allow line is written loosely,
// with a lower-case method, stray spaces and a trailing slash; the cases show that it still grants
// GET on /modelo and DELETE below /categeqp.
std::string client_settings() {
    return sqlite_settings() + "[Client reader]\nPassword=" + kReaderPassword + "\nAllow=GET *\n" +
           "[Client limited]\nPassword=" + kLimitedPassword + "\nAllow = get /modelo , DELETE /categeqp/\n" +
           "[Client hashed]\nPasswordHash=" + hashed_secret() + "\nAllow=GET /ping\n";
}

// Two services on one database file: one with the clients and one with today's settings only.
struct TwoServices {
    // Must stay declared before plain: members are initialised in declaration order, and plain's
    // settings read this service's folder.
    RunningService with_clients{client_settings()};
    // DataBase names the file in the other service's folder, so a row deleted through one service
    // is gone for the other too.
    RunningService plain{"[DEFAULT]\nApiUser=" + std::string(kUser) + "\nApiPassword=" + kPassword +
                         "\nDriver=SQLite\nDataBase=" + (with_clients.dir().path() / "fixture.db").string() +
                         "\n"};
    // The body runs after both members are built, so the services are already constructed when the
    // tables are made.
    TwoServices() { testing_files::make_database(with_clients.dir().path() / "fixture.db", kTables); }
};

// One request and the answer it must get. The method "POST-DELETE" and the password
// kStoredHashAsPassword are markers that request_for() replaces; they are not sent as they stand.
struct RightCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    std::string name;
    std::string user;
    std::string password;
    std::string method;
    std::string target;
    int status;
    std::string body; // the whole body, when not empty
};

// The rows share one service and one database, so a row must not depend on what another deletes.
// The lists read rows that no case removes, and the two permitted deletes take different ids, 3
// and 2. This table must not call hashed_secret(); it uses the marker instead.
std::vector<RightCase> right_cases() {
    return {
        {"ReaderLists", "reader", kReaderPassword, "GET", "/categeqp?$top=1", 200,
         R"([{"idcateqp":1,"grupoeqp":"IMPRESSORA"}])"},
        {"ReaderPings", "reader", kReaderPassword, "GET", "/ping", 200, "pong"},
        {"ReaderMayNotDelete", "reader", kReaderPassword, "DELETE", "/categeqp/4", 403,
         R"(client "reader" may not DELETE /categeqp)"},
        {"ReaderMayNotDeleteThroughOverride", "reader", kReaderPassword, "POST-DELETE", "/categeqp/4", 403,
         R"(client "reader" may not DELETE /categeqp)"},
        {"LimitedListsItsResource", "limited", kLimitedPassword, "GET", "/modelo?$select=IdMDL&$top=1", 200,
         R"([{"idmdl":10}])"},
        {"LimitedDeletesItsResource", "limited", kLimitedPassword, "DELETE", "/categeqp/3", 200, ""},
        {"LimitedMayNotListElsewhere", "limited", kLimitedPassword, "GET", "/categeqp", 403,
         R"(client "limited" may not GET /categeqp)"},
        {"LimitedMayNotDeleteElsewhere", "limited", kLimitedPassword, "DELETE", "/modelo/11", 403,
         R"(client "limited" may not DELETE /modelo)"},
        {"LimitedMayNotPing", "limited", kLimitedPassword, "GET", "/ping", 403,
         R"(client "limited" may not GET /ping)"},
        {"LimitedMayNotReadTheDocument", "limited", kLimitedPassword, "GET", "/openapi.json", 403, ""},
        {"LimitedWrongPassword", "limited", kReaderPassword, "GET", "/modelo", 401, "Unauthorized"},
        {"HashedLogsIn", "hashed", kHashedPassword, "GET", "/ping", 200, "pong"},
        {"HashedLogsInAgainFromMemory", "hashed", kHashedPassword, "GET", "/ping", 200, "pong"},
        {"HashedWrongPassword", "hashed", "h4shed-secreT", "GET", "/ping", 401, "Unauthorized"},
        {"HashedTextIsNotThePassword", "hashed", kStoredHashAsPassword, "GET", "/ping", 401, "Unauthorized"},
        {"UnknownUser", "nobody", kReaderPassword, "GET", "/ping", 401, "Unauthorized"},
        {"ApiUserDeletes", kUser, kPassword, "DELETE", "/categeqp/2", 200, ""},
        {"ApiUserReadsTheDocument", kUser, kPassword, "GET", "/openapi.json", 200, ""},
    };
}

// The marker is exchanged for the real hash here, while a test runs, which keeps the hash out of
// test registration.
std::string request_for(const RightCase& c) {
    const std::string password = c.password == kStoredHashAsPassword ? hashed_secret() : c.password;
    // Sent as a POST whose override header asks for DELETE. The expected refusal names DELETE, so
    // rights are judged on the overriding method, not on the one in the request line.
    if (c.method == "POST-DELETE")
        return request("POST", c.target,
                       auth_header(c.user, password) + "X-HTTP-Method-Override: DELETE\r\n");
    return request(c.method, c.target, auth_header(c.user, password));
}

class ClientRights : public SharedServiceSuite<RightCase, TwoServices> {
protected:
    // Runs once before the suite's first case; all the rows then use the same pair of services,
    // and with them the same memory of verified logins.
    static void SetUpTestSuite() { shared_ = std::make_unique<TwoServices>(); }
};

// Sends one row to the service that has clients; the plain one takes no part here.
TEST_P(ClientRights, AnswerAsTheirRightsSay) {
    const auto& c = GetParam();
    const auto answer = shared_->with_clients.client().send(request_for(c));
    EXPECT_EQ(answer.status, c.status) << answer.body;
    // An empty expected body means "not compared", not "must be empty": the row for /openapi.json
    // gives only a status, since its text is long.
    if (!c.body.empty()) {
        EXPECT_EQ(answer.body, c.body);
    }
    // A refusal for lack of rights is plain text, while a failed login gives 401 and is not held
    // to this check.
    if (c.status == 403) {
        EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
    }
    // No answer ever carries a secret.
    for (const std::string secret : {kReaderPassword, kLimitedPassword, kHashedPassword, kPassword})
        EXPECT_EQ(answer.body.find(secret), std::string::npos);
}

// The generator names each test after its row, so a failure reads as ReaderMayNotDelete and not as
// a number.
INSTANTIATE_TEST_SUITE_P(Cases, ClientRights, testing::ValuesIn(right_cases()),
                         [](const auto& info) { return info.param.name; });

// ApiUser's answers, and those to unknown users, are the same bytes as from a service without clients.
// One request, one walk through the route tree, whatever asks where it goes: the dispatcher's placing, the
// rights, the handler's dispatch (again after a list declines the I/O thread), the metrics and the log.
TEST(ClientRightsRoutes, EachRequestIsResolvedOnce) {
    // A pair of its own, so that category 3 is still there to delete whatever the shared suite has
    // done.
    TwoServices services;
    // A reference to the running service's router, in this same process; its walks() count is read
    // around each request.
    const auto& router = services.with_clients.service().front().router();
    struct Sent {
        std::string user, password, method, target;
        int status;
    };
    // The rows take different ways out: a list, a refusal by rights, a delete, a failed login, an
    // unknown path and a known path with the wrong method. Each must cost one walk, even those
    // that never reach a handler.
    const Sent sent[] = {
        {"limited", kLimitedPassword, "GET", "/modelo?NomeMDL=Think*", 200},
        {"limited", kLimitedPassword, "GET", "/categeqp", 403},
        {"limited", kLimitedPassword, "DELETE", "/categeqp/3", 200},
        {"limited", "wrong", "GET", "/modelo", 401},
        {"reader", kReaderPassword, "GET", "/nowhere/5", 404},
        {kUser, kPassword, "DELETE", "/ping", 405},
    };
    for (const auto& s : sent) {
        // Read anew for each request. This works because the requests go out one at a time; a
        // parallel request would add its own walk to the difference.
        const auto before = router.walks();
        const auto answer =
            services.with_clients.client().send(request(s.method, s.target, auth_header(s.user, s.password)));
        EXPECT_EQ(answer.status, s.status) << s.method << " " << s.target << ": " << answer.body;
        // Equality also catches zero walks, which would mean that the route was never looked up.
        EXPECT_EQ(router.walks() - before, 1u) << s.method << " " << s.target;
    }
}

// Sends the same bytes to both services and compares status, body and headers.
TEST(ClientRightsApiUser, AnswersAsWithoutClients) {
    TwoServices services;
    // Nothing here may change the database, because both services use one file and the second
    // would then answer differently: "abc" is no valid id and 99 has no row. "reader" with a wrong
    // password is a known client on one service and an unknown name on the other, yet both must
    // answer alike.
    const std::vector<std::string> requests = {
        request("GET", "/categeqp", auth_header()),
        request("GET", "/modelo?$orderby=NomeMDL%20desc", auth_header()),
        request("DELETE", "/categeqp/abc", auth_header()),
        request("DELETE", "/categeqp/99", auth_header()),
        request("GET", "/ping", auth_header()),
        request("GET", "/ping", auth_header(kUser, "wrong")),
        request("GET", "/ping", auth_header("reader", "wrong")),
        request("GET", "/ping"),
        request("OPTIONS", "/ping"),
    };
    for (const auto& bytes : requests) {
        const auto with_clients = services.with_clients.client().send(bytes);
        const auto plain = services.plain.client().send(bytes);
        EXPECT_EQ(with_clients.status, plain.status) << bytes;
        EXPECT_EQ(with_clients.body, plain.body) << bytes;
        // The headers are flattened to text in the order received, so a changed order or a
        // repeated field counts as a difference too.
        std::ostringstream a, b;
        for (const auto& field : with_clients.headers)
            a << field.name_string() << ": " << field.value() << "\n";
        for (const auto& field : plain.headers)
            b << field.name_string() << ": " << field.value() << "\n";
        EXPECT_EQ(a.str(), b.str()) << bytes;
    }
}

// The log names the clients and the failed logins, and holds no secret.
TEST(ClientRightsLog, NamesClientsAndFailuresButNoSecret) {
    // client_settings() is used without TwoServices, so this log holds only the requests made
    // below.
    RunningService service(client_settings());
    testing_files::make_database(service.dir().path() / "fixture.db", kTables);
    EXPECT_EQ(
        service.client().send(request("GET", "/modelo", auth_header("limited", kLimitedPassword))).status,
        200);
    // The wrong password goes first and the right one second, so the log has both a refused and an
    // accepted login for the same client.
    EXPECT_EQ(service.client().send(request("GET", "/ping", auth_header("hashed", "not-it"))).status, 401);
    EXPECT_EQ(service.client().send(request("GET", "/ping", auth_header("hashed", kHashedPassword))).status,
              200);
    // Here the login travels in the query string. The refusal must still name reader, and the
    // password "typo" must not show up in the log in clear.
    EXPECT_EQ(service.client()
                  .send(request("GET", "/ping?authorization=Basic%20" + testing_http::base64("reader:typo")))
                  .status,
              401);
    // A log line may be written after the client has its answer. These waits come before the text
    // is read, or the checks below could run on an incomplete log.
    ASSERT_TRUE(service.log().wait_for("\"GET /modelo\" 200"));
    ASSERT_TRUE(service.log().wait_for("login refused for user \"hashed\" from 127.0.0.1"));
    ASSERT_TRUE(service.log().wait_for("login refused for user \"reader\" from 127.0.0.1"));
    ASSERT_TRUE(service.log().wait_for(" client hashed", 1));
    const std::string log = service.log().text();
    // The client's name follows the request's duration, hence the "ms" in front of it.
    EXPECT_NE(log.find("ms client limited"), std::string::npos) << log;
    EXPECT_NE(log.find("warning: login refused for user \"hashed\" from 127.0.0.1"), std::string::npos)
        << log;
    // Covers accepted passwords, mistyped ones and the stored hash.
    for (const std::string& secret :
         {std::string(kLimitedPassword), std::string(kHashedPassword), std::string("not-it"),
          std::string("typo"), hashed_secret(), std::string(kReaderPassword)})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
}

// Settings that cannot be meant as they are written refuse the start, naming the keys, not the secrets.
TEST(ClientRightsSettings, AmbiguousOrBrokenPasswordsRefuseTheStart) {
    // Pairs of a settings text and a piece of the message it must cause. In the second, the count
    // of 1000 lies below the lowest accepted one, 100000. In the last, the message has to say
    // which client is meant.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[DEFAULT]\nApiUser=zorvel\nApiPassword=clear-secret\nApiPasswordHash=" + hashed_secret() + "\n",
         "ApiPassword and ApiPasswordHash are both set"},
        {"[DEFAULT]\nApiUser=zorvel\nApiPasswordHash=pbkdf2-sha256$1000$c2FsdHNhbHRzYWx0c2FsdA==$eA==\n",
         "ApiPasswordHash is not a password hash: the iteration count"},
        {"[DEFAULT]\nApiUser=zorvel\nApiPassword=clear-secret\n[Client zorvel]\nPassword=other-secret\n"
         "Allow=GET *\n",
         "the client has ApiUser's name"},
        {"[DEFAULT]\n[Client ops]\nPassword=clear-secret\nPasswordHash=" + hashed_secret() +
             "\nAllow=GET *\n",
         "client \"ops\" in "},
    };
    for (const auto& [settings, expected] : cases) {
        // Constructing the service has to throw. ADD_FAILURE records a start that went through and
        // lets the remaining cases run, where FAIL would leave the test.
        try {
            RunningService service(settings);
            ADD_FAILURE() << "started with\n" << settings;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(expected), std::string::npos) << message;
            EXPECT_EQ(message.find("clear-secret"), std::string::npos) << message;
            EXPECT_EQ(message.find("other-secret"), std::string::npos) << message;
        }
    }
}

// --check-credentials reads every client, with the service's own routes.
TEST(ClientRightsSettings, CheckCredentialsReportsEveryClient) {
    // reply_to() is called directly on a file in a temporary folder; no service is started.
    testing_files::TempFolder dir;
    const auto file = dir / "WinZorvelAPI.ini";
    const app::HostUsage host{"serve", "install", "log"};
    const app::CommandLine check{app::Action::check_credentials, false, {}};

    testing_files::write_file(file, default_settings() + "[Client ops]\nPasswordHash=" + hashed_secret() +
                                        "\nAllow=GET *, DELETE /bancos\n");
    auto reply = app::reply_to(check, file, host);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exit_code, 0) << reply->text;
    EXPECT_NE(reply->text.find("Client \"ops\" is set"), std::string::npos) << reply->text;

    // One right of five is good here. "DELETE /ping" has a known path but no such method on it,
    // and "bancos" lacks both a method and a slash.
    testing_files::write_file(file, default_settings() + "[Client ops]\nAllow=GET /bancos, GET /nowhere, "
                                                         "PURGE /bancos, DELETE /ping, bancos\n");
    reply = app::reply_to(check, file, host);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->exit_code, 1);
    // All of these must appear in a single reply, so the check goes on after the first problem it
    // finds.
    for (const char* expected : {"neither Password nor PasswordHash", "\"GET /nowhere\" names no route",
                                 "\"PURGE /bancos\" names no route", "\"DELETE /ping\" names no route",
                                 "\"bancos\" is not METHOD /path"})
        EXPECT_NE(reply->text.find(expected), std::string::npos) << expected << " not in\n" << reply->text;
    // The closing quote matters: the text would be there only if the valid right had been quoted
    // as a complaint too.
    EXPECT_EQ(reply->text.find("GET /bancos\""), std::string::npos) << reply->text;
}

TEST(Rights, ParseAndAllow) {
    std::vector<std::string> problems;
    // Eight items between commas. The blank one is skipped without a complaint, and three are
    // problems: "x" has no path, "GET a b" has a word too many and "POST bancos" has no leading
    // slash. The other four become rights.
    const auto rights = auth::parse_rights(" get /bancos,DELETE   /categeqp/ , ,* /ping, GET *, x, GET a b,"
                                           "POST bancos",
                                           problems);
    // Methods come back in upper case and paths without their trailing slash, in the order
    // written.
    const std::vector<auth::Right> expected = {
        {"GET", "/bancos"}, {"DELETE", "/categeqp"}, {"*", "/ping"}, {"GET", "*"}};
    EXPECT_EQ(rights, expected);
    EXPECT_EQ(problems.size(), 3u);

    struct Case {
        std::vector<auth::Right> rights;
        std::string method, route;
        bool allowed;
    };
    // A right covers its own route and those below it, divided at a slash: /bancos does not reach
    // /bancosx, and /bancos/:id does not reach up to /bancos. Only "*" stands for all paths, "/"
    // does not, and an empty list allows nothing.
    const std::vector<Case> cases = {
        {{{"DELETE", "/categeqp"}}, "DELETE", "/categeqp/:id", true},
        {{{"DELETE", "/categeqp"}}, "GET", "/categeqp", false},
        {{{"GET", "/bancos"}}, "GET", "/bancos", true},
        {{{"GET", "/bancos"}}, "GET", "/bancosx", false},
        {{{"GET", "/bancos"}}, "GET", "/banco", false},
        {{{"GET", "/bancos/:id"}}, "GET", "/bancos", false},
        {{{"*", "/ping"}}, "HEAD", "/ping", true},
        {{{"GET", "*"}}, "GET", "/metrics", true},
        {{{"GET", "*"}}, "DELETE", "/bancos/:id", false},
        {{}, "GET", "/ping", false},
        {{{"GET", "/"}}, "GET", "/bancos", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(auth::allows(c.rights, c.method, c.route), c.allowed) << c.method << " " << c.route;
}

// Checks the text form first, then a freshly made hash against the constants and against right and
// wrong passwords.
TEST(PasswordHash, StoredFormsReadBackOrSayWhy) {
    const std::string salt = "c2FsdHNhbHRzYWx0c2FsdA==";                     // 16 bytes
    const std::string hash = "dLtH9qlwPFlSCXDEraESgqxuQdEx07+rYT6hLAViv7k="; // 32 bytes
    struct Case {
        std::string text;
        std::string why; // empty: accepted
    };
    // Each refused row but the empty one spoils one part of a good text. The count is accepted at
    // 100000 and refused at 99999, and "6e5" is refused because it is not plain digits. Cutting
    // four characters off the hash leaves well-formed base64 of 29 bytes, not 32; cutting one
    // breaks its padding. A trailing "$" adds a fifth field.
    const std::vector<Case> cases = {
        {"pbkdf2-sha256$600000$" + salt + "$" + hash, ""},
        {"pbkdf2-sha256$100000$" + salt + "$" + hash, ""},
        {"pbkdf2-sha256$99999$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$10000001$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$6e5$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha1$600000$" + salt + "$" + hash, "unknown scheme"},
        {"pbkdf2-sha256$600000$c2FsdA==$" + hash, "salt"},
        {"pbkdf2-sha256$600000$" + salt + "$" + hash.substr(4), "hash"},
        {"pbkdf2-sha256$600000$" + salt + "$" + hash + "$", "expected"},
        {"pbkdf2-sha256$600000$" + salt, "expected"},
        {"pbkdf2-sha256$600000$" + salt + "$" + hash.substr(0, hash.size() - 1), "hash"},
        {"pbkdf2-sha256$600000$" + salt + "$ " + hash, "hash"},
        {"", "expected"},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto parsed = auth::parse_password_hash(c.text, why);
        // An empty reason in the row means that the text must parse.
        EXPECT_EQ(parsed.has_value(), c.why.empty()) << c.text;
        if (!c.why.empty()) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
    std::string why;
    const auto made = auth::parse_password_hash(hashed_secret(), why);
    ASSERT_TRUE(made) << why;
    // Ties hash_password() to the constants: what it writes must read back with the same count and
    // salt length.
    EXPECT_EQ(made->iterations, auth::kHashIterations);
    EXPECT_EQ(made->salt.size(), auth::kSaltBytes);
    EXPECT_TRUE(auth::verify_password(kHashedPassword, *made));
    EXPECT_FALSE(auth::verify_password("h4shed-secreT", *made));
    EXPECT_NE(auth::hash_password(kHashedPassword), hashed_secret()); // a fresh salt each time
}

// Time is passed in as an argument, so ten minutes go by without waiting.
TEST(PasswordHash, VerifiedLoginsAreRememberedForAWhileAndBounded) {
    std::string why;
    const auto stored = auth::parse_password_hash(hashed_secret(), why);
    ASSERT_TRUE(stored);
    // The same password under a new salt, as if the administrator had replaced the hash in the
    // settings.
    const auto other = auth::parse_password_hash(auth::hash_password(kHashedPassword), why);
    ASSERT_TRUE(other);
    auth::VerifiedLogins memory;
    const auto start = auth::VerifiedLogins::Clock::time_point{} + std::chrono::hours(1);
    memory.remember("hashed", kHashedPassword, *stored, start);
    // Still known after nine minutes; the check at exactly ten minutes shows that the limit itself
    // is already too late.
    EXPECT_TRUE(memory.remembers("hashed", kHashedPassword, *stored, start + std::chrono::minutes(9)));
    // User, password and stored hash must all match, and names are compared with their case.
    EXPECT_FALSE(memory.remembers("hashed", "h4shed-secreT", *stored, start));
    EXPECT_FALSE(memory.remembers("hasheD", kHashedPassword, *stored, start));
    EXPECT_FALSE(memory.remembers("hashed", kHashedPassword, *other, start)); // a new hash in the settings
    EXPECT_FALSE(memory.remembers("hashed", kHashedPassword, *stored, start + std::chrono::minutes(10)));

    // Full: the login closest to being forgotten makes room.
    memory.remember("first", "pw", *stored, start);
    // Counting from 1 leaves one place for "first", so the memory is exactly full. The others are
    // a second younger, which makes "first" the next to go.
    for (std::size_t i = 1; i < auth::VerifiedLogins::kRememberedLogins; ++i)
        memory.remember("user" + std::to_string(i), "pw", *stored, start + std::chrono::seconds(1));
    EXPECT_TRUE(memory.remembers("first", "pw", *stored, start));
    memory.remember("last", "pw", *stored, start + std::chrono::seconds(2));
    // Asked at a time when the entry would still be valid, so the answer comes from the lack of
    // room and not from its age.
    EXPECT_FALSE(memory.remembers("first", "pw", *stored, start));
    EXPECT_TRUE(memory.remembers("user1", "pw", *stored, start + std::chrono::seconds(2)));
    EXPECT_TRUE(memory.remembers("last", "pw", *stored, start + std::chrono::seconds(2)));
}

// On a connection's I/O thread the step never computes the slow hash: a login not remembered yet, and an
// unknown user or a wrong clear password while some identity has a hash (each costs a hash elsewhere, so
// that refusals take as long whatever the name), decline to run on a worker; there they are decided. A
// right clear password is decided anywhere.
TEST(PasswordHash, TheSlowHashNeverRunsOnAnIOThread) {
    std::string why;
    auth::Credentials credentials;
    credentials.user = kUser;
    credentials.password = kPassword;
    // One client with a hash is enough to make refusals of other names costly as well, which the
    // rows for "nobody" and a wrong ApiUser password show.
    credentials.clients.push_back({"hashed", "", auth::parse_password_hash(hashed_secret(), why), {}});
    std::vector<std::string> problems;
    credentials.clients.back().rights = auth::parse_rights("GET *", problems);
    // The rights are filled in before the step is built. This one step serves the whole test, so a
    // login verified in the loop is still remembered at the end.
    const auto step = auth::basic_auth_step(std::make_shared<const auth::AcceptedCredentials>(credentials));
    struct Case {
        std::string user, password;
        bool declines_on_io_thread;
        int status; // on a worker (200: passed on)
    };
    for (const auto& c : std::vector<Case>{{"hashed", kHashedPassword, true, 200},
                                           {"hashed", "wrong", true, 401},
                                           {"nobody", kHashedPassword, true, 401},
                                           {kUser, kPassword, false, 200},
                                           {kUser, "wrong", true, 401}}) {
        // The I/O thread has to come first: a worker's run verifies the hashed login and remembers
        // it, after which the I/O thread would no longer decline.
        for (const bool on_io_thread : {true, false}) {
            boost::beast::http::fields headers;
            headers.set("Authorization", testing_http::basic(c.user, c.password));
            http::Request request("GET", "/ping", std::move(headers), {});
            http::Response response;
            http::Handling handling;
            handling.on_io_thread = on_io_thread;
            bool passed = false;
            // The callback stands for the rest of the chain, and being called is the sign that the
            // login was accepted.
            step(request, response, handling, [&] { passed = true; });
            const bool declined = handling.declined == http::Decline::not_now;
            SCOPED_TRACE(c.user + ":" + c.password + (on_io_thread ? " on an I/O thread" : " on a worker"));
            if (on_io_thread && c.declines_on_io_thread) {
                EXPECT_TRUE(declined);
                EXPECT_FALSE(passed);
                // A declined request has no answer yet, so there is no status to compare.
                continue;
            }
            EXPECT_FALSE(declined);
            // When the step passes the request on, nothing has set a final status, so 200 stands
            // for "accepted".
            EXPECT_EQ(passed ? 200 : response.status, c.status);
        }
    }
    // Once verified, the login is remembered and decided on the I/O thread too.
    boost::beast::http::fields headers;
    // Relies on the loop's worker run of the "hashed" row with the right password.
    headers.set("Authorization", testing_http::basic("hashed", kHashedPassword));
    http::Request request("GET", "/ping", std::move(headers), {});
    http::Response response;
    http::Handling handling;
    handling.on_io_thread = true;
    bool passed = false;
    step(request, response, handling, [&] { passed = true; });
    EXPECT_TRUE(passed);
}

// Requests that bring the same login at once wait for one slow hash and all get its result.
TEST(PasswordHash, ConcurrentLoginsShareTheResult) {
    std::string why;
    const auto stored = auth::parse_password_hash(hashed_secret(), why);
    ASSERT_TRUE(stored);
    // Starts empty, so the first right login cannot be answered from memory.
    auth::VerifiedLogins memory;
    const auto now = auth::VerifiedLogins::Clock::now();
    std::vector<std::thread> threads;
    // An array of bool gives each thread an element of its own to write. A std::vector<bool> packs
    // its elements into shared words, and these writes would be a data race.
    std::array<bool, 8> results{};
    // The index is captured by value because the loop changes it; the rest is by reference, which
    // holds since the threads are joined in this function.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            results[i] = memory.verify("hashed", i % 2 == 0 ? kHashedPassword : "wrong", *stored, now);
        });
    // Joining comes before the results are read, so that all writes are complete and visible.
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], i % 2 == 0) << i;
    // Even threads brought the right password and odd ones a wrong one; only the right one may
    // stay in memory.
    EXPECT_TRUE(memory.remembers("hashed", kHashedPassword, *stored, now));
    EXPECT_FALSE(memory.remembers("hashed", "wrong", *stored, now));
}

// The built program, as an administrator runs it: the password on standard input, its hash printed.
struct Run {
    // Remains -1 when the program could not be started, and is also -1 when a signal ended it.
    int exit_code = -1;
    std::string out, err;
};

// Standard input, output and error are files, not pipes: the child sees the end of its input, and
// no full pipe can block it while the parent waits.
Run run_program(const std::vector<std::string>& args, const std::string& input) {
    testing_files::TempFolder dir;
    testing_files::write_file(dir / "stdin", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Owns the argument texts, with the program's path as the first. It must be complete before
    // argv takes pointers into it, since a later insert could move the strings.
    std::vector<std::string> store{ZORVEL_BINARY};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store)
        argv.push_back(a.data());
    // The argument list has to end with a null pointer, which is how its length is known.
    argv.push_back(nullptr);
    pid_t pid = 0;
    Run run;
    // Returns 0 on success and an error number otherwise; after a failure there is no child to
    // wait for.
    if (posix_spawn(&pid, ZORVEL_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Also makes sure that the child has finished writing before its files are read.
        waitpid(pid, &status, 0);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Reads in binary, so line ends arrive unchanged. A file that was never made gives an empty
    // text.
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    run.out = read(dir / "stdout");
    run.err = read(dir / "stderr");
    return run;
}

TEST(HashPasswordCommand, PrintsAHashThatVerifies) {
    // The input ends in CR LF, yet the hash must verify against the password without them, so the
    // command drops the line end before hashing.
    const auto run = run_program({"--hash-password"}, std::string(kHashedPassword) + "\r\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(run.out.ends_with("\n"));
    std::string why;
    // The output's own line feed is taken off, as it is not part of the stored form.
    const auto stored = auth::parse_password_hash(run.out.substr(0, run.out.size() - 1), why);
    ASSERT_TRUE(stored) << run.out << why;
    EXPECT_TRUE(auth::verify_password(kHashedPassword, *stored));
    EXPECT_EQ(run.out.find(kHashedPassword), std::string::npos);

    // No input, an empty line and a password with a colon are refused. Standard output then stays
    // empty, so a script that captures it cannot take an error text for a hash.
    for (const std::string input : {"", "\n", "with:colon\n"}) {
        const auto refused = run_program({"--hash-password"}, input);
        EXPECT_EQ(refused.exit_code, 1) << input;
        EXPECT_TRUE(refused.out.empty()) << refused.out;
        EXPECT_EQ(refused.err.find("with:colon"), std::string::npos) << refused.err;
    }
}

} // namespace
