// The steps every request passes before the router, in the order it meets them: the JSON step, the CORS
// step, then the authentication step (auth/step.h).
//
// Steps form an onion: each gets the request, the response and the rest of the chain, and either answers
// and stops or calls the rest; whatever a step does after calling the rest runs on the way back.
#pragma once

#include "http/handling.h"
#include "http/message.h"

#include <functional>
#include <string>

namespace http {

using Next = std::function<void()>;
using Step = std::function<void(Request&, Response&, const Next&)>;
// A step that also reads or sets the request's handling (handling.h): the authentication step, which must
// know where it runs, may decline, and names the client for the access log.
using HandlingStep = std::function<void(Request&, Response&, Handling&, const Next&)>;

// Parses the bodies of PUT, POST and PATCH requests whose media type names JSON: 400 "Invalid JSON"
// when they do not parse.
Step json_step();
// Adds the CORS headers to every answer after it and answers OPTIONS with 204.
Step cors_step();

} // namespace http
