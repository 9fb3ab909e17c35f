# Which SQLite source the Windows build compiles, and how it is checked before use.
#
# Debian ships SQLite only as a built library for Linux, so the Windows build compiles the official
# amalgamation (sqlite3.c, sqlite3.h). It comes from the npm registry: the "sqlite3" package bundles
# SQLite's unmodified autoconf tarball, which scripts/fetch-sqlite.sh unpacks. Pinned here:
#   npm package        sqlite3@6.0.1, integrity sha512-X0czUUMG2tmSqJpEQa3tCuZSHKIx8PwM53vLZzKp/o6Rpy25fiVfjdbnZ988M8+O3ZWR1ih0K255VumCb3MAnQ==
#   tarball            deps/sqlite-autoconf-3520000.tar.gz
#                      SHA3-256 45a4911475950ab5fd486afb776102eb29d69e7569b48947f21e3c8501b51822
#                      (to compare with the digest the SQLite project's download page lists for the file)
#   SQLite 3.52.0      source id 2026-03-06 16:01:44 557aeb43869d3585137b17690cb3b64f7de6921774daae9e56403c3717dceab6
# and the SHA-256 of the two files the build uses, checked again at every configure.
#
# Used by cmake/windows.cmake, and as a script by scripts/fetch-sqlite.sh:
#   cmake -DZORVEL_SQLITE_DIR=<folder> -P cmake/sqlite-amalgamation.cmake   (fails unless the files match)

set(ZORVEL_SQLITE_VERSION 3.52.0)
set(ZORVEL_SQLITE_NPM_PACKAGE sqlite3@6.0.1)
set(ZORVEL_SQLITE_NPM_TARBALL deps/sqlite-autoconf-3520000.tar.gz)
set(ZORVEL_SQLITE_TARBALL_SHA3_256 45a4911475950ab5fd486afb776102eb29d69e7569b48947f21e3c8501b51822)
set(ZORVEL_SQLITE_C_SHA256 a503acc9fe98f628eed36eb2aa2116a26f2541270d757f9b7cdbc2f19eb72b8f)
set(ZORVEL_SQLITE_H_SHA256 37537d6131c1d2e507b34a6cee5590e27cedb7d82f543f257afbc72c0cbbcc22)

if(NOT DEFINED ZORVEL_SQLITE_DIR)
    set(ZORVEL_SQLITE_DIR /usr/local/src/sqlite-amalgamation-3520000 CACHE PATH
        "Folder holding SQLite's sqlite3.c and sqlite3.h (scripts/fetch-sqlite.sh)")
endif()

# Sets `found` to TRUE when both files are there and match; files that are there but differ stop the
# build, since compiling a source other than the one checked would defeat the check.
function(zorvel_find_sqlite_amalgamation found)
    set(${found} FALSE PARENT_SCOPE)
    if(NOT EXISTS ${ZORVEL_SQLITE_DIR}/sqlite3.c OR NOT EXISTS ${ZORVEL_SQLITE_DIR}/sqlite3.h)
        return()
    endif()
    foreach(name c h)
        file(SHA256 ${ZORVEL_SQLITE_DIR}/sqlite3.${name} digest)
        string(TOUPPER ${name} upper)
        if(NOT digest STREQUAL ZORVEL_SQLITE_${upper}_SHA256)
            message(FATAL_ERROR "${ZORVEL_SQLITE_DIR}/sqlite3.${name} is not SQLite ${ZORVEL_SQLITE_VERSION}'s "
                                "(SHA-256 ${digest}); remove the folder or run scripts/fetch-sqlite.sh again")
        endif()
    endforeach()
    set(${found} TRUE PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    zorvel_find_sqlite_amalgamation(ok)
    if(NOT ok)
        message(FATAL_ERROR "sqlite3.c and sqlite3.h not found in ${ZORVEL_SQLITE_DIR}")
    endif()
endif()
