// The service module: what the process does whatever host runs it.
//
// Creation reads the accepted credentials once, installs the pipeline steps (JSON, CORS, authentication)
// and registers every route; start opens the listener on 0.0.0.0:8082; stop closes it. The pipeline, the
// routes and the credentials are complete before the listener opens and only read afterwards.
#pragma once

#include "http/pipeline.h"
#include "http/server.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace app {

inline constexpr std::uint16_t kPort = 8082;
inline constexpr const char* kAddress = "0.0.0.0";

class ZorvelService {
public:
    // ServiceCreate: builds the front from the settings file at `settings_file`.
    explicit ZorvelService(std::filesystem::path settings_file, http::ServerOptions options = {});
    ~ZorvelService();

    // ServiceStart: opens the listener; throws std::runtime_error with the server's message on failure.
    void ServiceStart(const std::string& address = kAddress, std::uint16_t port = kPort);
    // ServiceStop: closes the listener and drops the open connections.
    void ServiceStop();

    std::uint16_t port() const;
    // For hosts and tests that add routes before the start.
    http::Front& front() { return front_; }

private:
    std::filesystem::path settings_file_;
    http::ServerOptions options_;
    http::Front front_;
    std::unique_ptr<http::Server> server_;
};

} // namespace app
