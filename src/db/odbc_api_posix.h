// The ODBC interface on Linux: unixODBC's headers. Reached as "db/odbc_api.h", a name the build gives the
// one file of odbc_api_posix.h and odbc_api_windows.h that fits the system (zorvel_system_header in
// CMakeLists.txt).
#pragma once

#include <sql.h>
#include <sqlext.h>
