#!/usr/bin/env bash
# Installs what building, running and testing the service needs, from Debian 12's packages.
# python3 runs the test suite's check of the modules' USES lists (tests/module_uses/) and the OpenAPI lint
# (tests/docs/lint_openapi.py), which runs Redocly's CLI, installed with npm; python3-prometheus-client is
# Prometheus's own parser, which the tests read GET /metrics with (tests/app/parse_metrics.py); clang and its runtime
# libraries build the fuzz targets (scripts/fuzz.sh); dpkg-dev, adduser and systemd
# (for systemd-analyze) build and test the Debian package (scripts/package.sh, tests/package/run.sh);
# chromium is the browser the API reference page is tested in (tests/docs/browser/); npm installs the OData
# tools the feed is tested with (tests/odata/). npm also fetches, at
# build time, the page's library that web/docs/package-lock.json pins (CMakeLists.txt).
# With --windows also the Windows cross-build and Wine, which the full test run needs, and the sources the
# Windows build compiles or links: SQLite's amalgamation, and OpenSSL, zstd and libdeflate cross-built once
# into cache folders (a long build the first time, for OpenSSL).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    cmake ninja-build g++ clang libclang-rt-14-dev make pkg-config \
    libboost1.81-dev libicu-dev libsqlite3-dev sqlite3 libssl-dev openssl zlib1g-dev \
    libzstd-dev libdeflate-dev unixodbc-dev tdsodbc \
    libgtest-dev libbenchmark-dev python3 python3-prometheus-client wrk curl ca-certificates \
    dpkg-dev adduser systemd chromium >/dev/null
# Redocly's CLI for the ctest OpenApiLint, at a pinned version in a folder of its own; installed again only
# when that version is not there. Node.js and npm come from Debian unless a Node.js is already installed;
# the 1.34 line of the CLI still runs on Debian 12's Node.js 18.
REDOCLY_VERSION=1.34.21
REDOCLY_DIR=/usr/local/lib/zorvel/redocly
command -v npm >/dev/null || $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends nodejs npm >/dev/null
redocly="$REDOCLY_DIR/node_modules/.bin/redocly"
installed=$(REDOCLY_SUPPRESS_UPDATE_NOTICE=true "$redocly" --version 2>/dev/null || true)
if [ "$installed" != "$REDOCLY_VERSION" ]; then
    $SUDO npm install --prefix "$REDOCLY_DIR" --omit=dev --no-audit --no-fund --no-update-notifier \
        --loglevel=error "@redocly/cli@$REDOCLY_VERSION" >/dev/null
fi
# The npm packages a test folder's package-lock.json pins, installed with npm ci into a folder of their own
# (the second argument); again only when that lock changed.
npm_pinned() {
    local lock="$1/package-lock.json"
    cmp -s "$lock" "$2/package-lock.json" && return 0
    $SUDO mkdir -p "$2"
    $SUDO cp "$1/package.json" "$lock" "$2/"
    $SUDO npm ci --prefix "$2" --ignore-scripts --no-audit --no-fund --no-update-notifier --loglevel=error >/dev/null
}
# playwright-core for the browser test of the API reference page (tests/docs/browser/). It drives Debian's
# chromium (above); it downloads no browser of its own.
npm_pinned "$(dirname "$0")/../tests/docs/browser" /usr/local/lib/zorvel/docs-browser
# The OData tools of the feed's test (tests/odata/): the OData TC's CSDL-to-OpenAPI converter, and odata2ts
# with the runtime of the client it generates.
npm_pinned "$(dirname "$0")/../tests/odata" /usr/local/lib/zorvel/odata-clients
[ "${1:-}" = "--windows" ] || exit 0
# The Windows build (mingw-w64), its installer (wixl, and msitools' msibuild, which packaging/windows/build-msi.sh
# runs) and their tests under Wine (tests/wine/run.sh, tests/wine/msi.sh).
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 wixl msitools python3 dpkg-dev make perl \
    iproute2 >/dev/null
# SQLite's source for the Windows build; without it that build serves SQL Server only.
$SUDO "$(dirname "$0")/fetch-sqlite.sh" ||
    echo "install-deps: SQLite's source not fetched; the Windows build will serve SQL Server only" >&2
# zstd and libdeflate cross-built from Debian's source packages for the Windows build's compressed answers,
# once (under a minute); that build needs them.
$SUDO "$(dirname "$0")/fetch-compressors.sh"
# OpenSSL cross-built from Debian's source package for the Windows build's HTTPS, once (it is kept in a
# cache folder); without it that build serves plain HTTP only.
$SUDO "$(dirname "$0")/fetch-openssl.sh" ||
    echo "install-deps: OpenSSL not cross-built; the Windows build will serve plain HTTP only" >&2
