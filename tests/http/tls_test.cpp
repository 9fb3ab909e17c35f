// HTTPS over real TLS on loopback, with certificates the test makes: every answer of the pipeline is the
// same as over plain HTTP, the listener takes TLS 1.2 and 1.3 with modern ciphers only, a plain-HTTP
// request to it is refused, the certificate files are read in each accepted form, and a start with an
// unusable certificate fails with a message naming the file.
#include "support/certificates.h"
#include "support/free_port.h"
#include "support/resource_fixture.h"
#include "support/tls_client.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace {

using namespace testing_resources;
using testing_tls::kKeyPassword;
using testing_tls::TestCertificates;
using testing_tls::TlsClient;
using testing_tls::TlsOffer;

// Made once: the openssl tool takes a moment per certificate.
const TestCertificates& certificates() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // references and paths taken from it stay valid in every test. All tests share these files and
    // must not change them.
    static const TestCertificates made;
    return made;
}

// Everything a client can read of an answer: status, headers in their order, body.
std::string transcript(const Answer& a) {
    // Both answers are compared as one string, so a header that is missing, extra, reordered or
    // different in value fails the test just as a different body does.
    std::string all = std::to_string(a.status) + "\n";
    for (const auto& field : a.headers)
        all += std::string(field.name_string()) + ": " + std::string(field.value()) + "\n";
    return all + "\n" + a.body;
}

constexpr const char* kDatabase = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40));
CREATE TABLE "Modelo" ("IdMDL" int NOT NULL PRIMARY KEY, "NomeMDL" varchar(60),
                       "IdCatEQP" int REFERENCES "CategEQP" ("IdCatEQP"));
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'Informática'), (3, 'SERVIDOR');
INSERT INTO "Modelo" VALUES (10, 'LaserJet Pro', 1);
)";

TEST(TlsPipeline, EveryAnswerIsTheSameAsOverPlainHttp) {
    RunningService service(sqlite_settings() + certificates().https_settings());
    // The folder belongs to the service object, so the database can be made only once the service
    // exists, and it must be filled before the first request below.
    testing_files::make_database(service.dir() / "fixture.db", kDatabase);
    const unsigned short https_port = service.service().https_port();
    ASSERT_NE(https_port, 0);
    ASSERT_NE(service.port(), 0);
    const std::string auth = auth_header();
    // Each request is sent twice, first over HTTP and then over HTTPS, against the same database.
    // The deletes are chosen to remove nothing: one names a missing row, another a row still
    // referred to. A request that changed data would let the second run see other rows than the
    // first, and the comparison would fail for a reason unrelated to TLS.
    const std::string requests[] = {
        request("GET", "/ping", auth),
        request("HEAD", "/ping", auth),
        request("GET", "/ping"),
        request("GET", "/ping", auth_header(kUser, "wrong")),
        request("GET", "/categeqp", auth),
        request("GET", "/categeqp?GrupoEQP=inform%C3%A1tica", auth),
        request("GET", "/categeqp?GrupoEQP=nada", auth),
        request("GET", "/modelo?NomeMDL=laser*", auth),
        request("GET", "/bairros", auth), // no such table: the error page
        request("DELETE", "/categeqp/40", auth),
        request("DELETE", "/categeqp/1", auth), // a model refers to it
        request("DELETE", "/viewnotas001/1", auth),
        request("OPTIONS", "/categeqp"),
        request("POST", "/bancos", "Content-Type: application/json\r\n" + auth, "{"),
        request("PUT", "/bancos/1", auth, "x"),
        request("PATCH", "/bancos", auth),
        request("GET", "/Bancos", auth),
        request("GET", "/ping", auth + "X-Big: " + std::string(17 * 1024, 'x') + "\r\n"),
        "GET /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
    };
    for (const auto& bytes : requests) {
        const std::string line = bytes.substr(0, bytes.find('\r'));
        // An answer to HEAD has headers but no body, even where they state a length. The client
        // has to be told, or it would wait for bytes that never come.
        const bool head = bytes.starts_with("HEAD");
        // Every request gets new connections on both sides, since some answers close theirs and
        // would take the following requests down with them.
        Client plain(service.port());
        const auto over_http = plain.send(bytes, head);
        TlsClient tls(https_port);
        const auto over_https = tls.send(bytes, head);
        EXPECT_EQ(transcript(over_https), transcript(over_http)) << line;
        // A connection the answer closes is closed on both.
        if (over_http.header("Connection") == "close") {
            EXPECT_TRUE(plain.closed_by_peer()) << line;
            EXPECT_TRUE(tls.closed_by_peer()) << line;
        }
    }
    // A kept-alive TLS connection serves several requests, pipelined ones too.
    TlsClient tls(https_port);
    // Both requests leave in one write, before any answer is read. The answers must come back in
    // request order: the list first, then "pong". The third request then shows that the connection
    // is still usable.
    tls.write(request("GET", "/categeqp?GrupoEQP=servidor", auth) + request("GET", "/ping", auth));
    // "servidor" finds the stored 'SERVIDOR': the filter ignores case, and the JSON keys are the
    // column names in lower case.
    EXPECT_EQ(tls.read().body, R"([{"idcateqp":3,"grupoeqp":"SERVIDOR"}])");
    EXPECT_EQ(tls.read().body, "pong");
    EXPECT_EQ(tls.send(request("GET", "/ping", auth)).body, "pong");
}

TEST(TlsListener, PlainHttpRequestToTheHttpsPortIsRefused) {
    RunningService service(default_settings() + certificates().https_settings());
    // This client speaks no TLS, so the listener sees an HTTP request line where a handshake
    // should start. The refusal has to go out unencrypted, as this client could not read it
    // otherwise.
    Client plain(service.service().https_port());
    const auto a = plain.send(request("GET", "/ping", auth_header()));
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "Bad Request: this port takes HTTPS only");
    EXPECT_EQ(a.header("Connection"), "close");
    EXPECT_EQ(a.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(plain.closed_by_peer());
    // Both listeners still serve.
    EXPECT_EQ(TlsClient(service.service().https_port()).send(request("GET", "/ping", auth_header())).body,
              "pong");
    EXPECT_EQ(service.client().send(request("GET", "/ping", auth_header())).body, "pong");
}

// Each case makes one offer: lowest and highest version, a cipher list and a root to trust. Equal
// versions pin the handshake to one protocol.
TEST(TlsListener, OnlyTls12And13WithModernCiphers) {
    RunningService service(default_settings() + certificates().https_settings());
    const unsigned short port = service.service().https_port();
    struct Case {
        const char* name;
        TlsOffer offer;
        int version; // 0: refused
    };
    // The cipher names all contain ECDSA, so the test certificate must have an elliptic-curve key;
    // with an RSA key the GCM and ChaCha20 cases would fail too. The CBC cases use TLS 1.2, which
    // is accepted, so only the cipher can be the cause of their refusal. The last case offers 1.2
    // to 1.3 and expects 1.3, the highest both sides know.
    const Case cases[] = {
        {"Tls10", {TLS1_VERSION, TLS1_VERSION, "", ""}, 0},
        {"Tls11", {TLS1_1_VERSION, TLS1_1_VERSION, "", ""}, 0},
        {"Tls12", {TLS1_2_VERSION, TLS1_2_VERSION, "", ""}, TLS1_2_VERSION},
        {"Tls13", {TLS1_3_VERSION, TLS1_3_VERSION, "", ""}, TLS1_3_VERSION},
        {"Tls12CbcCipher", {TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA", ""}, 0},
        {"Tls12CbcSha256Cipher", {TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA256", ""}, 0},
        {"Tls12GcmCipher",
         {TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-AES256-GCM-SHA384", ""},
         TLS1_2_VERSION},
        {"Tls12ChaCha",
         {TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", ""},
         TLS1_2_VERSION},
        // The chain goes out with the certificate: a client that trusts only the root accepts it.
        {"ChainToTheRoot", {TLS1_2_VERSION, TLS1_3_VERSION, "", certificates().root()}, TLS1_3_VERSION},
    };
    for (const auto& c : cases) {
        try {
            TlsClient client(port, c.offer);
            // A case that should be refused but connects fails here, because a real version never
            // equals 0. A case that should connect but is refused lands in the catch below and
            // fails there, so neither mistake passes unnoticed.
            EXPECT_EQ(client.version(), c.version) << c.name << " " << client.cipher();
            EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).body, "pong") << c.name;
        } catch (const boost::system::system_error& e) {
            EXPECT_EQ(c.version, 0) << c.name << ": " << e.what();
            // The refusal is the service's alert, not the client's own failure to make an offer.
            EXPECT_NE(std::string(e.what()).find("alert"), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // The refused handshakes must leave the listener working for the next client.
    EXPECT_EQ(TlsClient(port).send(request("GET", "/ping", auth_header())).body, "pong");
}

// Each accepted form of the certificate files serves; HttpPort=0 leaves HTTPS alone.
TEST(TlsCertificateFiles, AcceptedForms) {
    const auto& c = certificates();
    const auto file = [&](const char* name) { return (c / name).string(); };
    const std::string password = std::string("CertificatePassword=") + kKeyPassword + "\n";
    struct Case {
        const char* name;
        std::string keys;
    };
    // The key comes from its own file, from an encrypted file, from the file that also holds the
    // chain, or from a PFX bundle. Only the encrypted key and the PFX need the password.
    const Case cases[] = {
        {"ChainAndKey",
         "CertificateFile=" + file("chain.pem") + "\nPrivateKeyFile=" + file("leaf.key") + "\n"},
        {"EncryptedKey", "CertificateFile=" + file("chain.pem") +
                             "\nPrivateKeyFile=" + file("leaf-encrypted.key") + "\n" + password},
        {"KeyInTheCertificateFile", "CertificateFile=" + file("key-and-chain.pem") + "\n"},
        {"Pfx", "CertificateFile=" + file("leaf.pfx") + "\n" + password},
    };
    for (const auto& k : cases) {
        // The settings name 8443, but the client asks the service for the port it really listens
        // on, so the test does not depend on 8443 being free. With HttpPort=0 the plain listener
        // stays closed and port() reports 0.
        RunningService service(default_settings() + "HttpPort=0\nHttpsPort=8443\n" + k.keys);
        EXPECT_EQ(service.port(), 0) << k.name;
        // Trusting only the root makes this check the chain as well: a form from which just the
        // leaf certificate was loaded would fail the handshake here.
        TlsClient client(service.service().https_port(), {TLS1_2_VERSION, TLS1_3_VERSION, "", c.root()});
        EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).body, "pong") << k.name;
        const std::string log = service.log().text();
        EXPECT_NE(log.find(" (HTTPS, certificate CN=localhost, valid until "), std::string::npos) << log;
        // The password must not reach the log, not even in the cases that use it successfully.
        EXPECT_EQ(log.find(kKeyPassword), std::string::npos) << log;
    }
}

TEST(TlsCertificateFiles, UnusableFilesFailTheStartNamingTheFile) {
    const auto& c = certificates();
    const auto file = [&](const char* name) { return (c / name).string(); };
    const std::string password = std::string("CertificatePassword=") + kKeyPassword + "\n";
    struct Case {
        std::string keys;
        std::string message; // part of the failure
        std::string named;   // the file the failure names
    };
    // The wrong passwords are "wrong-" followed by the real one. The search for the real password
    // further down therefore also catches a message or log line that echoes whatever was
    // configured.
    const Case cases[] = {
        {"CertificateFile=" + file("none.pem") + "\nPrivateKeyFile=" + file("leaf.key"),
         "Cannot read the certificate file ", file("none.pem")},
        {"CertificateFile=" + file("chain.pem") + "\nPrivateKeyFile=" + file("none.key"),
         "Cannot read the private key file ", file("none.key")},
        {"CertificateFile=" + file("garbage.pem") + "\nPrivateKeyFile=" + file("leaf.key"),
         "holds no PEM certificate", file("garbage.pem")},
        {"CertificateFile=" + file("chain.pem") + "\nPrivateKeyFile=" + file("chain.pem"),
         "holds no PEM private key", file("chain.pem")},
        {"CertificateFile=" + file("chain.pem") + "\nPrivateKeyFile=" + file("other.key"), "does not match",
         file("other.key")},
        {"CertificateFile=" + file("chain.pem") + "\nPrivateKeyFile=" + file("leaf-encrypted.key") +
             "\nCertificatePassword=wrong-" + kKeyPassword,
         "Cannot decrypt the private key in " + file("leaf-encrypted.key") + ": wrong CertificatePassword",
         file("leaf-encrypted.key")},
        {"CertificateFile=" + file("chain.pem") + "\nPrivateKeyFile=" + file("leaf-encrypted.key"),
         "is encrypted and CertificatePassword is empty", file("leaf-encrypted.key")},
        {"CertificateFile=" + file("leaf.pfx") + "\nCertificatePassword=wrong-" + kKeyPassword,
         "Cannot open the PFX file " + file("leaf.pfx") + ": wrong CertificatePassword", file("leaf.pfx")},
        {"CertificateFile=" + file("leaf.pfx") + "\nPrivateKeyFile=" + file("leaf.key") + "\n" + password,
         "is not PEM", file("leaf.pfx")},
        {"CertificateFile=" + file("chain.pem"), "holds no private key: set PrivateKeyFile",
         file("chain.pem")},
        {"", "HttpsPort is set but CertificateFile is not", ""},
    };
    for (const auto& k : cases) {
        testing_files::TempFolder folder;
        testing_files::write_file(folder / "WinZorvelAPI.ini",
                                  default_settings() + "HttpsPort=8443\n" + k.keys + "\n");
        auto log = std::make_shared<testing_support::CapturedLog>();
        // Construction stands outside the try block: a bad certificate setting must not fail here
        // but in start, where the message is checked.
        app::Service service(folder / "WinZorvelAPI.ini", log);
        try {
            service.start("127.0.0.1", app::Ports::any_free);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining checks
            // and cases still run.
            ADD_FAILURE() << k.keys << ": started";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(k.message), std::string::npos) << message;
            EXPECT_NE(message.find(k.named), std::string::npos) << message;
            EXPECT_EQ(message.find(kKeyPassword), std::string::npos) << message;
        }
        // A failed start leaves no plain listener behind, although HTTPS was the only part that
        // could not be set up.
        EXPECT_EQ(service.port(), 0);
        EXPECT_EQ(log->text().find(kKeyPassword), std::string::npos) << log->text();
    }
}

// A taken HTTPS port fails the start like a taken plain port, and leaves the plain listener closed again.
TEST(TlsListener, TakenHttpsPortFailsTheWholeStart) {
    RunningService first(default_settings() + certificates().https_settings());
    const unsigned short taken = first.service().https_port();
    // The plain port has to be a known number, because the last check connects to it after the
    // start has failed and there is no running service to ask.
    const unsigned short free_port = testing_support::free_port();
    testing_files::TempFolder folder;
    testing_files::write_file(folder / "WinZorvelAPI.ini",
                              default_settings() + "HttpPort=" + std::to_string(free_port) + "\n" +
                                  certificates().https_settings(std::to_string(taken)));
    app::Service second(folder / "WinZorvelAPI.ini", std::make_shared<testing_support::CapturedLog>());
    try {
        // Without Ports::any_free the ports from the settings are used as written, which is what
        // makes the second service run into the port that the first one holds.
        second.start("127.0.0.1");
        ADD_FAILURE() << "started on a taken port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Could not open the HTTPS listener on 127.0.0.1:" +
                                             std::to_string(taken)),
                  std::string::npos)
            << e.what();
    }
    // Nothing may accept connections on the plain port any more, so connecting must throw. A
    // listener left open would let this client in.
    EXPECT_THROW(Client{free_port}, boost::system::system_error);
}

// The concurrency gate, the access log and the graceful stop are one for both listeners.
TEST(TlsSessions, ShareTheGateTheLogAndTheStopWithPlainHttp) {
    // The count is the 16 plain and 16 TLS requests sent below. Both latches are declared before
    // the service, so they are destroyed after it and the handlers never refer to a dead latch.
    std::latch entered(32);
    std::latch release(1);
    RunningService service(default_settings() + certificates().https_settings(), [&](app::Service& s) {
        s.front().router().add(
            "GET", "/hold",
            [&](const http::Request&, http::Response& response) {
                // Counting down first reports that the request is inside the handler; the wait
                // then keeps its place in the gate taken until the test opens the second latch.
                // The route is registered as blocking because the handler parks its thread here.
                entered.count_down();
                release.wait();
                response.send("held");
            },
            http::Blocking::yes);
    });
    const unsigned short https_port = service.service().https_port();
    // A kept-alive connection, idle when the stop comes.
    TlsClient idle(https_port);
    // One answered request turns this into a kept-alive connection with nothing in progress, the
    // kind a stop may close at once.
    EXPECT_EQ(idle.send(request("GET", "/ping", auth_header())).body, "pong");
    std::vector<std::unique_ptr<Client>> plain;
    std::vector<std::unique_ptr<TlsClient>> tls;
    // The requests are written but not read, since no answer comes before the release. The vectors
    // keep the connections open meanwhile.
    for (int i = 0; i < 16; ++i) {
        plain.push_back(std::make_unique<Client>(service.port()));
        plain.back()->write(request("GET", "/hold", auth_header()));
        tls.push_back(std::make_unique<TlsClient>(https_port));
        tls.back()->write(request("GET", "/hold", auth_header()));
    }
    // All 32 handlers must be inside before the gate is tried; otherwise the next requests could
    // find a free place and be answered "pong". If fewer were let in, the test would hang here.
    entered.wait();
    // The 32 places are taken half by each listener. One more request is refused on both, which
    // shows a shared count: separate counts would stand at 16 each.
    for (const bool over_tls : {true, false}) {
        const auto busy = over_tls ? TlsClient(https_port).send(request("GET", "/ping", auth_header()))
                                   : service.client().send(request("GET", "/ping", auth_header()));
        EXPECT_EQ(busy.status, 500) << over_tls;
        EXPECT_EQ(busy.body, "Maximum number of concurrent connections exceeded.  Please try again later");
    }

    // The stop waits for the requests in processing, and those wait for the release further down.
    // Called on this thread it would hold up that very release, so it runs on its own.
    std::thread stopper([&] { service.service().stop(); });
    // The idle connection closes while all 32 handlers are still held, so the stop does not wait
    // for them before closing it. Seeing it closed also proves that the stop has begun before the
    // release.
    EXPECT_TRUE(idle.closed_by_peer(3000));
    release.count_down();
    for (int i = 0; i < 16; ++i) {
        // These answers are written after the stop began. They still arrive whole, but with
        // "Connection: close", although the clients did not ask for it.
        for (const auto& a : {plain[i]->read(), tls[i]->read()}) {
            EXPECT_EQ(a.body, "held");
            EXPECT_EQ(a.header("Connection"), "close");
        }
        EXPECT_TRUE(tls[i]->closed_by_peer());
    }
    // Joining first makes sure that the stop has returned, and so has logged its summary, before
    // the log is read.
    stopper.join();
    const std::string log = service.log().text();
    // The two requests refused by the gate are not part of the 32, and "0 cut" says that no held
    // request was dropped.
    EXPECT_NE(log.find("info: stop: 32 requests in processing answered, 0 cut"), std::string::npos) << log;
    std::size_t held = 0;
    for (const auto& line : service.log().lines())
        if (line.starts_with("info: 127.0.0.1 \"GET /hold\" 200 4 ")) ++held;
    // The prefix ends in status 200 and 4, the length of "held". Counting 32 such lines shows that
    // both listeners write to the same log in the same form.
    EXPECT_EQ(held, 32u) << log;
    // A request turned away by the gate never reaches its handler but still gets its line in the
    // access log.
    EXPECT_NE(log.find("info: 127.0.0.1 \"GET /ping\" 500 "), std::string::npos) << log;
}

} // namespace
