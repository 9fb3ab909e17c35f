#!/usr/bin/env bash
# Lists from the demo database over 32 keep-alive connections (wrk), each for DURATION seconds (10):
# small and 500-row results, with and without filters, then the list options: chosen columns, the first
# and the eighth page, a $filter on the key, CSV, then the 500 persons as they are, for a client that
# accepts only gzip and for one that accepts zstd, and a page of 500 persons from the OData feed beside
# the REST list of the same 500 rows. Prints requests/s, p99 and bytes per URL.
# With "encodings", only the last three encodings; with "feed", only the feed and its REST list.
#
#     bench/lists.sh [encodings|feed]
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/demo/build-demo-db.sh" "$bench_dir/demo.db" >/dev/null
start_service $'Driver=SQLite\nDataBase=demo.db'
encoded() { # encoded ACCEPT-ENCODING: /pessoafj for a client that sends it
    bytes=$(curl -s -H "$bench_auth" -H "Accept-Encoding: $1" "http://127.0.0.1:8082/pessoafj" | wc -c)
    echo "GET /pessoafj with Accept-Encoding: $1 ($bytes bytes on the wire)"
    run_wrk "http://127.0.0.1:8082/pessoafj" "Accept-Encoding: $1"
}
feed() { # the feed's page of 500 persons, and the REST list of the same rows
    for url in '/pessoafj?$top=500' '/odata/PessoaFJ?$top=500'; do
        bytes=$(curl -s -H "$bench_auth" "http://127.0.0.1:8082$url" | wc -c)
        echo "GET $url ($bytes bytes)"
        run_wrk "http://127.0.0.1:8082$url"
    done
}
if [ "${1:-}" = "feed" ]; then
    feed
    exit 0
fi
if [ "${1:-}" = "encodings" ]; then
    bytes=$(curl -s -H "$bench_auth" "http://127.0.0.1:8082/pessoafj" | wc -c)
    echo "GET /pessoafj ($bytes bytes)"
    run_wrk "http://127.0.0.1:8082/pessoafj"
    encoded gzip
    encoded "gzip, deflate, br, zstd"
    exit 0
fi
for url in "/categeqp" "/categeqp?GrupoEQP=IMPRESSORA" "/bancos" "/bairros?UFE_SG=SP" \
           "/pessoafj" "/viewnotas001" "/viewnotas001?ESTADO=SP&CFOP=5.*"; do
    bytes=$(curl -s -H "$bench_auth" "http://127.0.0.1:8082$url" | wc -c)
    echo "GET $url ($bytes bytes)"
    run_wrk "http://127.0.0.1:8082$url"
done
for url in '/pessoafj?$select=IdPess,CNPJ,Raz%C3%A3o&$top=500' '/pessoafj?$top=500' \
           '/pessoafj?$top=500&$skip=3500' '/pessoafj?$filter=IdPess%20gt%203900&$top=100' \
           '/pessoafj?$format=csv'; do
    bytes=$(curl -s -H "$bench_auth" "http://127.0.0.1:8082$url" | wc -c)
    echo "GET $url ($bytes bytes)"
    run_wrk "http://127.0.0.1:8082$url"
done
encoded gzip
encoded "gzip, deflate, br, zstd"
feed
