// The one failure of the settings layer: the settings file is missing, unreadable or holds a value the
// service cannot use. The message is fit for the log and the client (it never holds a password).
#pragma once

#include <stdexcept>

namespace settings {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace settings
