#include "app/host.h"

int main(int argc, char** argv) { return app::run_host(argc, argv); }
