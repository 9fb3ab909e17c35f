# Precompiled headers: the standard library headers that most units include, parsed once per build instead
# of once per unit, and for the tests GoogleTest and the Boost headers their clients use besides. Only
# headers from outside the project are precompiled, never a module's own, and the modules' set is the
# standard library alone: a module sees no header it did not include but the standard library's, an include
# against the arrows still fails to compile, and no system header (sockets, windows.h) reaches a unit that
# does not include it.
#
# zorvel_pch exists only to build the modules' precompiled header; the modules and the programs reuse it
# (REUSE_FROM), which needs their compile flags to be its own, so it is compiled with the libraries every
# module links. The test program has one of its own (zorvel_precompiled_tests).
#
# Measured (Linux, GCC 12): a clean build of everything takes a fifth less processor time; the Windows
# cross-build gains nothing (its headers drag in windows.h), so there it is off unless asked for. Configure
# with -DZORVEL_PCH=OFF to build without: each unit includes what it uses, and then must.
if(WIN32)
    set(zorvel_pch_default OFF)
else()
    set(zorvel_pch_default ON)
endif()
option(ZORVEL_PCH "Precompile the standard library's (and for the tests GoogleTest's) most included headers"
       ${zorvel_pch_default})

set(ZORVEL_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <filesystem> <functional> <map> <memory>
    <mutex> <optional> <stdexcept> <string> <string_view> <system_error> <utility> <vector>)

# GCC before 13 does not keep a header's "#pragma GCC diagnostic" in its precompiled form, so the three
# warnings that libstdc++'s char_traits.h turns off around its copies reappear, falsely, wherever a
# std::string is built with optimisation. Units with a precompiled header leave those three off, as the
# header does; a build without (the Windows cross-build, -DZORVEL_PCH=OFF) still checks the program's own
# code for them.
set(ZORVEL_PCH_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set(ZORVEL_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

if(ZORVEL_PCH)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/pch.cpp CONTENT "// The unit zorvel_pch compiles its header for.\n")
    add_library(zorvel_pch OBJECT ${CMAKE_BINARY_DIR}/pch/pch.cpp)
    target_link_libraries(zorvel_pch PRIVATE ${ZORVEL_SYSTEM_LIBRARIES})
    target_compile_options(zorvel_pch PRIVATE ${ZORVEL_PCH_OPTIONS})
    target_precompile_headers(zorvel_pch PRIVATE ${ZORVEL_PCH_HEADERS})
endif()

# zorvel_precompiled(TARGET...): each target compiles with zorvel_pch's precompiled header.
function(zorvel_precompiled)
    if(ZORVEL_PCH)
        foreach(target ${ARGN})
            target_compile_options(${target} PRIVATE ${ZORVEL_PCH_OPTIONS})
            target_precompile_headers(${target} REUSE_FROM zorvel_pch)
        endforeach()
    endif()
endfunction()

# zorvel_precompiled_tests(TARGET HEADER...): the target compiles with a precompiled header of its own that
# holds zorvel_pch's headers and the given ones.
function(zorvel_precompiled_tests target)
    if(ZORVEL_PCH)
        target_compile_options(${target} PRIVATE ${ZORVEL_PCH_OPTIONS})
        target_precompile_headers(${target} PRIVATE ${ZORVEL_PCH_HEADERS} ${ARGN})
    endif()
endfunction()
