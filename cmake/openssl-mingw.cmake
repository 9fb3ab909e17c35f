# Which OpenSSL the Windows build links, and how the cached cross-build is recognised.
#
# Debian ships OpenSSL only as libraries for Linux, so scripts/fetch-openssl.sh cross-builds Debian's own
# source package with mingw-w64, once, into ZORVEL_OPENSSL_DIR (include/, lib/libssl.a, lib/libcrypto.a
# and a stamp file; scripts/debian-source.sh holds what it shares with the other cross-builds). Pinned here:
#   source package     openssl 3.0.20-1~deb12u2 (Debian 12 "bookworm", main), fetched with apt-get source
#                      from a deb-src entry for the same archive as the system's packages
#   files              SHA-256 below, checked by the script before anything is unpacked
#   configure line     ZORVEL_OPENSSL_CONFIGURE, static libraries only
# The stamp records all of these; a folder whose stamp differs is not used (cmake/mingw-cross-build.cmake):
# the build goes without HTTPS and says so.
#
# Used by cmake/windows.cmake, and as a script by scripts/fetch-openssl.sh:
#   cmake -DZORVEL_OPENSSL_DIR=<folder> -P cmake/openssl-mingw.cmake   (fails unless the folder is usable)
#   cmake -DZORVEL_OPENSSL_PRINT_STAMP=ON -P cmake/openssl-mingw.cmake (prints the expected stamp)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross-build.cmake)

set(ZORVEL_OPENSSL_VERSION 3.0.20)
set(ZORVEL_OPENSSL_DEBIAN_VERSION 3.0.20-1~deb12u2)
set(ZORVEL_OPENSSL_DSC_SHA256 a614474a2773c23b10c0d65f4eccbcf93fdac4749afb7c26d76e1b0340154d3d)
set(ZORVEL_OPENSSL_ORIG_SHA256 c80a01dfc70ece4dc21168932c37739042d404d46ccc81a5986dd75314ecda6f)
set(ZORVEL_OPENSSL_DEBIAN_SHA256 7279efe85c359500c95aa88347e3395dd303d7566e2bb818d80d96e0c3bb9629)
set(ZORVEL_OPENSSL_CONFIGURE "mingw64 no-shared no-tests --cross-compile-prefix=x86_64-w64-mingw32-")

if(NOT DEFINED ZORVEL_OPENSSL_DIR)
    set(ZORVEL_OPENSSL_DIR /usr/local/lib/zorvel/openssl-mingw64-3.0.20 CACHE PATH
        "Folder holding OpenSSL cross-built for Windows (scripts/fetch-openssl.sh)")
endif()

set(ZORVEL_OPENSSL_STAMP
    "openssl ${ZORVEL_OPENSSL_DEBIAN_VERSION} orig ${ZORVEL_OPENSSL_ORIG_SHA256} debian ${ZORVEL_OPENSSL_DEBIAN_SHA256} configure ${ZORVEL_OPENSSL_CONFIGURE}")

# Sets `found` to TRUE when the folder holds a finished build of the pinned source.
function(zorvel_find_openssl_mingw found)
    zorvel_check_cross_build(ok ${ZORVEL_OPENSSL_DIR} zorvel-openssl.stamp "${ZORVEL_OPENSSL_STAMP}"
                             lib/libssl.a lib/libcrypto.a include/openssl/ssl.h)
    set(${found} ${ok} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(ZORVEL_OPENSSL_PRINT_STAMP)
        message(NOTICE "${ZORVEL_OPENSSL_STAMP}")
        return()
    endif()
    zorvel_find_openssl_mingw(ok)
    if(NOT ok)
        message(FATAL_ERROR "no OpenSSL ${ZORVEL_OPENSSL_DEBIAN_VERSION} build in ${ZORVEL_OPENSSL_DIR}")
    endif()
endif()
