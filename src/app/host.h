// The platform host: turns the command line and the system's service machinery into calls on the
// service module (create, start, stop). One implementation per system, chosen by the build.
#pragma once

namespace app {

#ifdef _WIN32
// Windows hands the program its command line in UTF-16 (wmain), so no argument loses characters to a
// code page.
using ArgChar = wchar_t;
#else
using ArgChar = char;
#endif

int run_host(int argc, ArgChar** argv);

} // namespace app
