#!/usr/bin/env bash
# Writes to the demo database over 32 keep-alive connections (wrk, one connection per thread, so that each
# row is deleted after its insert was answered), for DURATION seconds (10): POST /categeqp of a new row,
# then DELETE of it. Prints requests/s (a POST and a DELETE are two requests) and p99, and the table's rows
# before and after (more after by the inserts whose delete the end of the run cut off, at most one per
# connection).
#
#     flock /tmp/zorvel-8082.lock bench/writes.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/demo/build-demo-db.sh" "$bench_dir/demo.db" >/dev/null
start_service $'Driver=SQLite\nDataBase=demo.db\nWritable=categeqp\nLogLevel=warning'
before=$(sqlite3 -cmd '.timeout 10000' "$bench_dir/demo.db" 'SELECT count(*) FROM "CategEQP"')
echo "POST /categeqp, then DELETE /categeqp/<key>, 32 connections"
out="$(wrk -t32 -c32 -d"${DURATION:-10}s" --latency -H "$bench_auth" -s "$root/bench/writes.lua" \
    http://127.0.0.1:8082)"
echo "$out" | grep -E 'Requests/sec|Non-2xx|Socket errors' || true
echo "$out" | awk '/Latency Distribution/{f=1} f && /99%/{print "p99 latency: " $2; exit}'
after=$(sqlite3 -cmd '.timeout 10000' "$bench_dir/demo.db" 'SELECT count(*) FROM "CategEQP"')
echo "rows before: $before, after: $after"
