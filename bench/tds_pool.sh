#!/usr/bin/env bash
# GET /categeqp through FreeTDS to the scripted TDS server, with the connection pool and with a new
# connection (a TDS login) for every request: requests/s, p50/p99 latency, logins and logins/s, and the
# ratio. DURATION seconds per mode (10), CLIENTS keep-alive HTTP clients (8). Loopback only; the service
# and the TDS server run inside the program, on free ports, and stop with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="$root/build/zorvel_bench_tds_pool"
if [[ ! -x "$bench" ]]; then
    echo "build it first: ninja -C build zorvel_bench_tds_pool" >&2
    exit 1
fi
exec "$bench" --seconds "${DURATION:-10}" --clients "${CLIENTS:-8}"
