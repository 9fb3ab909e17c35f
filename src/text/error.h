// The encoding failure: bytes that do not have the form a rule expects (a malformed percent escape in a
// request, a path key that is no integer, a stored date that does not parse). With db::Error and
// settings::Error it is one of the three kinds of failure that travel up to the one place that answers
// them.
#pragma once

#include <stdexcept>

namespace text {

struct EncodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace text
