#!/usr/bin/env bash
# Installs what building, running and testing the service needs, from Debian 12's packages.
# python3 runs the test suite's check of the modules' USES lists (tests/module_uses/); clang and its runtime
# libraries build the fuzz targets (scripts/fuzz.sh); dpkg-dev, adduser and systemd
# (for systemd-analyze) build and test the Debian package (scripts/package.sh, tests/package/run.sh).
# With --windows also the Windows cross-build and Wine, which the full test run needs, and the sources the
# Windows build compiles or links: SQLite's amalgamation, and OpenSSL cross-built once into a cache folder
# (a long build the first time).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    cmake ninja-build g++ clang libclang-rt-14-dev make pkg-config \
    libboost1.81-dev libicu-dev libsqlite3-dev sqlite3 libssl-dev openssl zlib1g-dev \
    unixodbc-dev tdsodbc \
    libgtest-dev libbenchmark-dev python3 wrk curl ca-certificates \
    dpkg-dev adduser systemd >/dev/null
[ "${1:-}" = "--windows" ] || exit 0
# The Windows build (mingw-w64) and its tests under Wine (tests/wine/run.sh).
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 python3 dpkg-dev make perl iproute2 >/dev/null
# SQLite's source for the Windows build; without it that build serves SQL Server only.
$SUDO "$(dirname "$0")/fetch-sqlite.sh" ||
    echo "install-deps: SQLite's source not fetched; the Windows build will serve SQL Server only" >&2
# OpenSSL cross-built from Debian's source package for the Windows build's HTTPS, once (it is kept in a
# cache folder); without it that build serves plain HTTP only.
$SUDO "$(dirname "$0")/fetch-openssl.sh" ||
    echo "install-deps: OpenSSL not cross-built; the Windows build will serve plain HTTP only" >&2
