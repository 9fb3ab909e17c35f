// The generic controller: the four handlers every resource answers with, registered per declaration.
#pragma once

#include "http/router.h"
#include "resources/resource.h"

#include <filesystem>

namespace resources {

// Registers GET and POST on the base path, PUT and DELETE on the base path with "/:id".
void Registry(http::Router& router, const Resource& resource, const std::filesystem::path& settings_file);

} // namespace resources
