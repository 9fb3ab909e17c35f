#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the whole ctest suite under them. Any report fails the run: undefined behaviour aborts
# (-fno-sanitize-recover), and leaks are reported at exit. Set CXX to pick the compiler (default: the
# system's c++, GCC on Debian). Debug information is line tables only (-g1): a report still names each
# frame's function, file and line, and the build takes a sixth less time. Only what ctest runs is built:
# the test program and the programs its tests start (not the benchmarks, nor the Wine stage's TDS server).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
ninja -C "$build" -j"$(nproc)" zorvel_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks that are not the program's (a helper or a driver leaking at exit) go, narrowly, in tests/lsan.supp.
if [ -f "$root/tests/lsan.supp" ]; then
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
fi
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
