#!/usr/bin/env bash
# Configures (once) and builds into build/: everything (the program, its tests and the benchmarks), or,
# with "program", only the program (build/WinZorvelAPI) and the libraries it links, which is what the demo
# needs and a fraction of the whole. Both build in the same folder, so a later full build (scripts/test.sh)
# reuses what the program's build compiled and adds the rest.
#
#     scripts/build.sh [program]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
"") targets=() ;;
program) targets=(WinZorvelAPI) ;;
*)
    echo "usage: $0 [program]" >&2
    exit 2
    ;;
esac
# The tests stay configured even when only the program is built: build/ is where scripts/test.sh builds and
# runs them, and a folder configured without them would run an empty suite there.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEL_TESTS=ON >/dev/null
ninja -C "$root/build" -j"$(nproc)" "${targets[@]}"
