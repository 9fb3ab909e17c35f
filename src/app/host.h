// The platform host: turns the command line and the system's service machinery into calls on the
// service module (create, start, stop). One implementation per system, chosen by the build.
#pragma once

namespace app {

int run_host(int argc, char** argv);

} // namespace app
