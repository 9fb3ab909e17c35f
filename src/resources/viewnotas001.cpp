// The invoice overview. Its listing is not published yet; its delete is always refused.
#include "resources/resource.h"

namespace resources {
const Resource ViewNotas001{"ViewNotas001", "/viewnotas001", "", "", {}};
} // namespace resources
