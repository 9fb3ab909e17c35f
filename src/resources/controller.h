// The generic controller: the four handlers every resource answers with, registered per declaration.
#pragma once

#include "http/router.h"
#include "resources/resource.h"

#include <filesystem>

namespace resources {

// Registers, in this order: GET base path (list), POST base path (insert: does nothing),
// PUT base path + "/:id" (update: does nothing), DELETE base path + "/:id" (delete by key).
void Registry(http::Router& router, const Resource& resource, const std::filesystem::path& settings_file);

} // namespace resources
