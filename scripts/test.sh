#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test (the Linux suite, then the Windows service
# under Wine). Fails when a test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --windows
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
# Then the Windows service, cross-built and run under Wine. After ctest, not beside it: both serve on
# port 8082.
"$root/tests/wine/run.sh"
