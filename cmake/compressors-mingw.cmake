# Which zstd and libdeflate the Windows build links, and how the cached cross-build is recognised.
#
# Debian ships both only as libraries for Linux (libzstd-dev, libdeflate-dev, which the Linux build links),
# so scripts/fetch-compressors.sh cross-builds Debian's own source packages with mingw-w64, once, into
# ZORVEL_COMPRESSORS_DIR (include/, lib/libzstd.a, lib/libdeflate.a and a stamp file). Pinned here:
#   source packages    libzstd 1.5.4+dfsg2-5+deb12u1 and libdeflate 1.14-1 (Debian 12 "bookworm", main),
#                      the same versions as the Linux build's, fetched with apt-get source
#   files              SHA-256 below, checked before anything is unpacked
#   make lines         ZORVEL_ZSTD_MAKE, ZORVEL_LIBDEFLATE_MAKE: static libraries, compression only
# The stamp records all of these; a folder whose stamp differs is not used (cmake/mingw-cross-build.cmake).
#
# Used by cmake/windows.cmake, and as a script by scripts/fetch-compressors.sh:
#   cmake -DZORVEL_COMPRESSORS_DIR=<folder> -P cmake/compressors-mingw.cmake   (fails unless usable)
#   cmake -DZORVEL_COMPRESSORS_PRINT_STAMP=ON -P cmake/compressors-mingw.cmake (prints the expected stamp)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross-build.cmake)

set(ZORVEL_ZSTD_VERSION 1.5.4+dfsg2)
set(ZORVEL_ZSTD_DEBIAN_VERSION 1.5.4+dfsg2-5+deb12u1)
set(ZORVEL_ZSTD_DSC_SHA256 712e003018d933a86d128747157e41fbf8901487791931239998c83cb0926a2b)
set(ZORVEL_ZSTD_ORIG_SHA256 8cf4bbb65e77ec348d052c8d6230eba66d435bddf64c8b5be2fcb16880c19953)
set(ZORVEL_ZSTD_ORIG_ASC_SHA256 be007507630aabfc7d88d5d3c467115935ca22025253491d525e0119bbb23d40)
set(ZORVEL_ZSTD_DEBIAN_SHA256 3fc65ef89cc6f2e0e31846122fa93b0ec2ad6e0c3a18480d82fc4ecfbf7fb5d4)
set(ZORVEL_ZSTD_MAKE "libzstd.a ZSTD_LEGACY_SUPPORT=0 ZSTD_LIB_DECOMPRESSION=0 ZSTD_LIB_DICTBUILDER=0 ZSTD_LIB_DEPRECATED=0")
set(ZORVEL_LIBDEFLATE_VERSION 1.14)
set(ZORVEL_LIBDEFLATE_DEBIAN_VERSION 1.14-1)
set(ZORVEL_LIBDEFLATE_DSC_SHA256 1f82791c5ac5623ed110e09cc991471deebfe4c419414392d1242e122c6f4c19)
set(ZORVEL_LIBDEFLATE_ORIG_SHA256 89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac)
set(ZORVEL_LIBDEFLATE_DEBIAN_SHA256 4794c379cc4e77eaeb283620bd80a7ce57b858af508f80ba6d5efbc4bcb10434)
set(ZORVEL_LIBDEFLATE_MAKE "libdeflatestatic.lib")

if(NOT DEFINED ZORVEL_COMPRESSORS_DIR)
    set(ZORVEL_COMPRESSORS_DIR /usr/local/lib/zorvel/compressors-mingw64-zstd1.5.4-libdeflate1.14 CACHE PATH
        "Folder holding zstd and libdeflate cross-built for Windows (scripts/fetch-compressors.sh)")
endif()

set(ZORVEL_COMPRESSORS_STAMP
    "libzstd ${ZORVEL_ZSTD_DEBIAN_VERSION} orig ${ZORVEL_ZSTD_ORIG_SHA256} debian ${ZORVEL_ZSTD_DEBIAN_SHA256} make ${ZORVEL_ZSTD_MAKE}; libdeflate ${ZORVEL_LIBDEFLATE_DEBIAN_VERSION} orig ${ZORVEL_LIBDEFLATE_ORIG_SHA256} debian ${ZORVEL_LIBDEFLATE_DEBIAN_SHA256} make ${ZORVEL_LIBDEFLATE_MAKE}")

# Sets `found` to TRUE when the folder holds a finished build of the pinned sources.
function(zorvel_find_compressors_mingw found)
    zorvel_check_cross_build(ok ${ZORVEL_COMPRESSORS_DIR} zorvel-compressors.stamp "${ZORVEL_COMPRESSORS_STAMP}"
                             lib/libzstd.a lib/libdeflate.a include/zstd.h include/libdeflate.h)
    set(${found} ${ok} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(ZORVEL_COMPRESSORS_PRINT_STAMP)
        message(NOTICE "${ZORVEL_COMPRESSORS_STAMP}")
        return()
    endif()
    zorvel_find_compressors_mingw(ok)
    if(NOT ok)
        message(FATAL_ERROR "no zstd and libdeflate build in ${ZORVEL_COMPRESSORS_DIR}")
    endif()
endif()
