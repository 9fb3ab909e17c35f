# Cross-building the Windows executable on Debian with mingw-w64 (x86-64, POSIX threads), e.g.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZORVEL_TESTS=OFF
# The POSIX-thread flavour is needed: the program uses std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZORVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORVEL_MINGW_PREFIX}-windres)

# Libraries and headers come from the mingw-w64 sysroot only, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
