// The six published resources, in the order their routes are registered.
#pragma once

#include "resources/resource.h"

#include <span>

namespace resources {

std::span<const Resource* const> catalog();

} // namespace resources
