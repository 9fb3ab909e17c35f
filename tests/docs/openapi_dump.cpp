// Writes the service's OpenAPI document to standard output, for tools that check it from outside
// (tests/docs/lint_openapi.py). The service is created as the program creates it, with no settings file
// and without starting it, so the document lists exactly the routes the program serves; nothing is read
// from a database. With a settings file as its argument, the service is created from it (the document of
// a service whose settings key Writable lists resources has their write routes).
#include "app/service.h"
#include "app/version.h"
#include "resources/openapi.h"

#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    app::Service service(argc > 1 ? argv[1] : "", std::make_shared<logging::NullSink>());
    std::cout << resources::openapi_document(service.front().router().routes(), app::kVersion) << '\n';
    return std::cout.good() ? 0 : 1;
}
