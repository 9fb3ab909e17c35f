// Handlers shared by every resource. Lists and deletes are not served yet; inserts and updates are
// accepted and do nothing, as they always will.
#include "resources/controller.h"

#include <stdexcept>
#include <string>

namespace resources {

void Registry(http::Router& router, const Resource& resource, const std::filesystem::path&) {
    const std::string base(resource.path);
    const std::string with_id = base + "/:id";
    auto unavailable = [&resource](const http::Request&, http::Response&) {
        throw std::runtime_error("Resource " + std::string(resource.name) + " is not available yet");
    };
    auto nothing = [](const http::Request&, http::Response&) {};
    router.add("GET", base, unavailable);
    router.add("POST", base, nothing);
    router.add("PUT", with_id, nothing);
    router.add("DELETE", with_id, unavailable);
}

} // namespace resources
