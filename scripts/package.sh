#!/usr/bin/env bash
# Builds the packages of the current version (CMake's project version) into dist/:
#   dist/winzorvelapi_<version>_<architecture>.deb   the Linux service (packaging/linux/)
#   dist/WinZorvelAPI-<version>-win64.zip            the Windows service (packaging/windows/)
#   dist/WinZorvelAPI-<version>-win64.msi            the Windows service's installer (packaging/windows/)
# Installs the dependencies first (the Windows cross-build's too), then builds the program in build/ and
# the Windows program in build-win/ if they are not up to date. Prints the three files' paths.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh" --windows
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$root/build" -j"$jobs" WinZorvelAPI >/dev/null
ninja -C "$root/build" deb | tail -n 1
# Configured again each time so that a SQLite source fetched since is found.
cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DZORVEL_TESTS=OFF >/dev/null
ninja -C "$root/build-win" -j"$jobs" WinZorvelAPI.exe >/dev/null
ninja -C "$root/build-win" zip | tail -n 1
ninja -C "$root/build-win" msi | tail -n 1
