// The program's entry: everything is the host's job (host_linux.cpp or host_windows.cpp).
#include "app/host.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return app::run_host(argc, argv);
}
#else
int main(int argc, char** argv) {
    return app::run_host(argc, argv);
}
#endif
