// The running service pointed at the scripted TDS server, for the HTTP tests of the SQL Server backend.
//
// The settings file names the server as "127.0.0.1,<port>": the Server setting's own "host,port" form
// (the one SQL Server clients on Windows understand), which is how the fixed port 1433 is left behind
// without any test-only switch in the product.
#pragma once

#include "support/service_fixture.h"
#include "tds/tds_account.h"
#include "tds/tds_server.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace testing_tds {

using testing_http::Answer;
using testing_http::auth_header;
using testing_http::base64;
using testing_http::Client;
using testing_http::default_settings;
using testing_http::request;
using testing_http::RunningService;
using testing_http::SharedServiceSuite;

// The settings of a service whose database is SQL Server at `server`.
inline std::string sqlserver_settings(std::string_view server, std::string_view user = kDbUser,
                                      std::string_view password = kDbPassword,
                                      std::string_view database = kDatabase) {
    return default_settings() + "Server=" + std::string(server) + "\nDataBase=" + std::string(database) +
           "\nUserSQL=" + std::string(user) + "\nPasswordSQL=" + std::string(password) + "\n";
}

inline std::string loopback(unsigned short port) {
    return "127.0.0.1," + std::to_string(port);
}

// The TDS server (one account: kDbUser, kDbPassword, kDatabase) and the service in front of it.
class ServiceWithTds {
public:
    explicit ServiceWithTds(tds::Mode mode = tds::Mode::Normal)
        : tds_({kDbUser, kDbPassword, kDatabase}, mode), service_(sqlserver_settings(loopback(tds_.port()))) {
    }
    // Whatever the test checked, the driver must never have sent what the server could not read.
    ~ServiceWithTds() {
        for (const auto& message : tds_.messages())
            EXPECT_FALSE(message.starts_with("PROTOCOL ERROR")) << message;
    }
    ServiceWithTds(const ServiceWithTds&) = delete;
    ServiceWithTds& operator=(const ServiceWithTds&) = delete;

    tds::Server& tds() { return tds_; }
    RunningService& service() { return service_; }

    Answer get(const std::string& target) {
        return service_.client().send(request("GET", target, auth_header()));
    }
    Answer del(const std::string& target) {
        return service_.client().send(request("DELETE", target, auth_header()));
    }

    // The statements the server has received, with their parameters.
    std::vector<tds::Request> requests() const { return tds_.requests(); }

private:
    tds::Server tds_;
    RunningService service_;
};

} // namespace testing_tds
