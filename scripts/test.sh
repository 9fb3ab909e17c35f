#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test: the Linux suite, the Windows service and its
# installer under Wine, the packages (the .deb is installed and purged for real: run as root), the Linux
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzzing of every parser
# of outside input. Fails when a test fails. Prints how long each stage took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
stage() { # stage NAME COMMAND...: runs the command and prints its duration
    local name="$1" start=$SECONDS
    shift
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}
stage "dependencies" "$root/scripts/install-deps.sh" --windows
stage "build" "$root/scripts/build.sh"
stage "tests" bash -c "cd '$root/build' && ctest --output-on-failure -j\"\$(nproc)\" --timeout 300"
# Then the Windows service, cross-built and run under Wine, and its installer under Wine's msiexec. After
# ctest, not beside it: all serve on port 8082. The sanitizer suite serves there too, so it comes after.
wine_tests() { # both scripts run, and the stage fails when either failed
    local code=0
    "$root/tests/wine/run.sh" || code=1
    "$root/tests/wine/msi.sh" || code=1
    return "$code"
}
stage "wine" wine_tests
# The .deb installed on this machine, served, upgraded and purged, and the Windows zip the Wine stage's
# build yields. Also on port 8082, so on its own.
stage "packages" "$root/tests/package/run.sh"
stage "sanitizers" "$root/scripts/sanitize.sh"
stage "fuzzing" "$root/scripts/fuzz.sh" 30
