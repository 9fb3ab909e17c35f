#!/usr/bin/env bash
# Lists from the demo database over 32 keep-alive connections (wrk), each for DURATION seconds (10):
# small and 500-row results, with and without filters. Prints requests/s and p99 per URL.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/demo/build-demo-db.sh" "$bench_dir/demo.db" >/dev/null
start_service $'Driver=SQLite\nDataBase=demo.db'
for url in "/categeqp" "/categeqp?GrupoEQP=IMPRESSORA" "/bancos" "/bairros?UFE_SG=SP" \
           "/pessoafj" "/viewnotas001" "/viewnotas001?ESTADO=SP&CFOP=5.*"; do
    bytes=$(curl -s -H "$bench_auth" "http://127.0.0.1:8082$url" | wc -c)
    echo "GET $url ($bytes bytes)"
    run_wrk "http://127.0.0.1:8082$url"
done
