# The Windows build's dependencies, cross-built with cmake/mingw-w64.cmake.
#
# Nothing of the Linux host's /usr may reach the compiler but the Boost headers (header-only Asio, Beast
# and JSON), so they are exposed through a folder that holds nothing but a "boost" link. Upper-casing uses
# the system's LCMapStringEx instead of ICU, SQL Server the system's ODBC (odbc32). The executable is
# static: it needs no DLL beside it, only the system's own.
#
# SQLite is compiled from the official amalgamation when scripts/fetch-sqlite.sh has put it in
# ZORVEL_SQLITE_DIR; the files are checked against the hashes in cmake/sqlite-amalgamation.cmake. Without
# them the build serves SQL Server only, and "Driver=SQLite" fails to connect with a message saying so.
#
# OpenSSL (HTTPS) is linked statically from the cross-build scripts/fetch-openssl.sh leaves in
# ZORVEL_OPENSSL_DIR (pinned in cmake/openssl-mingw.cmake). Without it the build serves plain HTTP only,
# and a settings file with HttpsPort fails the start with a message saying so.
#
# zstd and libdeflate (compressed answers) are linked statically from the cross-build
# scripts/fetch-compressors.sh leaves in ZORVEL_COMPRESSORS_DIR (pinned in cmake/compressors-mingw.cmake);
# the build needs them.

include(${CMAKE_CURRENT_LIST_DIR}/sqlite-amalgamation.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/openssl-mingw.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/compressors-mingw.cmake)

set(ZORVEL_BOOST_INCLUDE /usr/include CACHE PATH "Folder whose boost/ subfolder holds the Boost headers")
if(NOT EXISTS ${ZORVEL_BOOST_INCLUDE}/boost/version.hpp)
    message(FATAL_ERROR "Boost headers not found in ${ZORVEL_BOOST_INCLUDE}/boost (libboost1.81-dev)")
endif()
set(ZORVEL_BOOST_ONLY ${CMAKE_BINARY_DIR}/boost-only)
file(MAKE_DIRECTORY ${ZORVEL_BOOST_ONLY})
file(CREATE_LINK ${ZORVEL_BOOST_INCLUDE}/boost ${ZORVEL_BOOST_ONLY}/boost SYMBOLIC)

add_library(zorvel_windows INTERFACE)
target_include_directories(zorvel_windows SYSTEM INTERFACE ${ZORVEL_BOOST_ONLY})
# Windows 10 interfaces; no min/max macros (they break std::max) and no rarely used headers.
target_compile_definitions(zorvel_windows INTERFACE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE
                                                    _UNICODE)
target_link_libraries(zorvel_windows INTERFACE Threads::Threads odbc32 ws2_32 mswsock advapi32 user32)

zorvel_find_sqlite_amalgamation(ZORVEL_SQLITE_FOUND)
if(ZORVEL_SQLITE_FOUND)
    message(STATUS "SQLite ${ZORVEL_SQLITE_VERSION}: compiled from ${ZORVEL_SQLITE_DIR}")
    add_library(zorvel_sqlite3 STATIC ${ZORVEL_SQLITE_DIR}/sqlite3.c)
    target_include_directories(zorvel_sqlite3 SYSTEM PUBLIC ${ZORVEL_SQLITE_DIR})
    # Threads share nothing but the library itself (a connection serves one request at a time); no loadable
    # extensions.
    target_compile_definitions(zorvel_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0
                                                      SQLITE_OMIT_DEPRECATED
                                                      SQLITE_ENABLE_COLUMN_METADATA)
    # Third-party source, kept as it is published: its warnings are not ours to fix.
    target_compile_options(zorvel_sqlite3 PRIVATE -w)
    target_link_libraries(zorvel_windows INTERFACE zorvel_sqlite3)
else()
    message(STATUS "SQLite amalgamation not in ${ZORVEL_SQLITE_DIR} (scripts/fetch-sqlite.sh): "
                   "this build serves SQL Server only")
endif()

zorvel_find_openssl_mingw(ZORVEL_OPENSSL_FOUND)
if(ZORVEL_OPENSSL_FOUND)
    message(STATUS "OpenSSL ${ZORVEL_OPENSSL_DEBIAN_VERSION}: linked from ${ZORVEL_OPENSSL_DIR}")
    add_library(zorvel_openssl INTERFACE)
    target_include_directories(zorvel_openssl SYSTEM INTERFACE ${ZORVEL_OPENSSL_DIR}/include)
    # libssl before libcrypto, then the system libraries libcrypto uses (sockets, the certificate store,
    # the system's random numbers).
    target_link_libraries(zorvel_openssl INTERFACE ${ZORVEL_OPENSSL_DIR}/lib/libssl.a
                          ${ZORVEL_OPENSSL_DIR}/lib/libcrypto.a ws2_32 gdi32 crypt32 advapi32 user32 bcrypt)
else()
    message(STATUS "OpenSSL for Windows not in ${ZORVEL_OPENSSL_DIR} (scripts/fetch-openssl.sh): "
                   "this build serves plain HTTP only")
endif()

zorvel_find_compressors_mingw(ZORVEL_COMPRESSORS_FOUND)
if(NOT ZORVEL_COMPRESSORS_FOUND)
    message(FATAL_ERROR "zstd and libdeflate for Windows not in ${ZORVEL_COMPRESSORS_DIR}: "
                        "run scripts/fetch-compressors.sh")
endif()
message(STATUS "zstd ${ZORVEL_ZSTD_DEBIAN_VERSION}, libdeflate ${ZORVEL_LIBDEFLATE_DEBIAN_VERSION}: "
               "linked from ${ZORVEL_COMPRESSORS_DIR}")
add_library(zorvel_compressors INTERFACE)
target_include_directories(zorvel_compressors SYSTEM INTERFACE ${ZORVEL_COMPRESSORS_DIR}/include)
target_link_libraries(zorvel_compressors INTERFACE ${ZORVEL_COMPRESSORS_DIR}/lib/libzstd.a
                      ${ZORVEL_COMPRESSORS_DIR}/lib/libdeflate.a)
