// A running service over a small SQLite database built in the test from SQL.
#pragma once

#include "support/service_fixture.h"
#include "support/temp_files.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace testing_resources {

using testing_http::Answer;
using testing_http::auth_header;
using testing_http::basic;
using testing_http::Client;
using testing_http::default_settings;
using testing_http::kPassword;
using testing_http::kUser;
using testing_http::request;
using testing_http::RunningService;
using testing_http::SharedServiceSuite;

inline std::string sqlite_settings(const std::string& database = "fixture.db") {
    return default_settings() + "Driver=SQLite\nDataBase=" + database + "\n";
}

// The service over the demo database, built afresh beside its settings file (demo/build-demo-db.sh), with
// `more` settings lines.
inline std::unique_ptr<RunningService> demo_service(const std::string& more = {}) {
    auto service = std::make_unique<RunningService>(sqlite_settings("demo.db") + more);
    const auto command = "bash " ZORVEL_SOURCE_DIR "/demo/build-demo-db.sh " +
                         (service->dir().path() / "demo.db").string() + " >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
    return service;
}

// The service, with its database file "fixture.db" built from `script` beside the settings file.
class ServiceWithDatabase {
public:
    explicit ServiceWithDatabase(const char* script) : service_(sqlite_settings()) {
        testing_files::make_database(database(), script);
    }
    std::filesystem::path database() const { return service_.dir().path() / "fixture.db"; }
    RunningService& service() { return service_; }

    Answer get(const std::string& target) {
        return service_.client().send(request("GET", target, auth_header()));
    }
    Answer del(const std::string& target) {
        return service_.client().send(request("DELETE", target, auth_header()));
    }

private:
    RunningService service_;
};

} // namespace testing_resources
