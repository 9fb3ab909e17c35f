// The credentials a request presents: the Authorization header or, when the header is absent or blank, a
// query parameter of that name (any case), in the Basic scheme. The decoded text is cut at every ":" (a
// quoted piece may hold one); the first two pieces are the user name and the password.
#pragma once

#include "http/message.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace auth {

struct Presented {
    enum class Kind { nothing, other_scheme, pieces } kind = Kind::nothing;
    std::vector<std::string> pieces; // for Kind::pieces: the decoded text, cut
};

Presented presented_by(const http::Request& request);

// How the decoded credentials text is cut into user name, password, ... (exposed for unit tests).
std::vector<std::string> split_credentials(std::string_view text);

// The 500 answer's text to credentials that were cut into fewer than two pieces:
// http::texts::kListIndexOutOfBounds with the count of `pieces` found (the index of the first missing one).
std::string list_index_message(std::size_t pieces);

} // namespace auth
