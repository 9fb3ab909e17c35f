#!/usr/bin/env bash
# GET /ping with valid credentials over 32 keep-alive connections for 10 s (DURATION, CONNECTIONS).
set -euo pipefail
source "$(dirname "$0")/common.sh"
start_service
echo "GET /ping"
run_wrk http://127.0.0.1:8082/ping
