#!/usr/bin/env bash
# Installs what building, running and testing the service needs, from Debian 12's packages.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    cmake ninja-build g++ make pkg-config \
    libboost1.81-dev libicu-dev libsqlite3-dev sqlite3 \
    unixodbc-dev tdsodbc \
    libgtest-dev libbenchmark-dev wrk curl ca-certificates >/dev/null
