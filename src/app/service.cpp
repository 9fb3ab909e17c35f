// The service module: creation, start and stop; see service.h.
#include "app/service.h"

#include "http/texts.h"
#include "resources/catalog.h"
#include "resources/controller.h"
#include "settings/settings.h"

namespace app {

ZorvelService::ZorvelService(std::filesystem::path settings_file, http::ServerOptions options)
    : settings_file_(std::move(settings_file)), options_(options) {
    const auto credentials = settings::read_api_credentials(settings_file_);
    front_.use(http::json_step(std::string(http::texts::kJsonCharset)));
    front_.use(http::cors_step());
    front_.use(http::basic_auth_step({credentials.user, credentials.password}));
    for (const auto* resource : resources::catalog())
        resources::Registry(front_.router(), *resource, settings_file_);
    front_.router().add("GET", "ping", [](const http::Request&, http::Response& response) {
        response.send(http::texts::kPong);
    });
}

ZorvelService::~ZorvelService() {
    ServiceStop();
}

void ZorvelService::ServiceStart(const std::string& address, std::uint16_t port) {
    auto server = std::make_unique<http::Server>(front_, options_);
    server->start(address, port);
    server_ = std::move(server);
}

void ZorvelService::ServiceStop() {
    if (server_) server_->stop();
    server_.reset();
}

std::uint16_t ZorvelService::port() const {
    return server_ ? server_->port() : 0;
}

} // namespace app
