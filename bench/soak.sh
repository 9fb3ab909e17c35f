#!/usr/bin/env bash
# A soak you can rerun: mixed load over every resource for SOAK_SECONDS (600), on the demo database.
# Lists with and without filters, deletes of keys no row holds, bad requests (unknown paths, missing
# credentials, malformed escapes) and slow clients (a head sent a byte at a time) run together, bounded in
# count and time, all on loopback. Every SOAK_INTERVAL seconds (30) it samples the service's resident
# memory, threads and open descriptors. Fails when an answer is not one of the expected ones, or when the
# samples trend upward (the last against the first after warm-up: memory +20 MB and +20 %, threads +4,
# descriptors +20).
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds="${SOAK_SECONDS:-600}"
interval="${SOAK_INTERVAL:-30}"
"$root/demo/build-demo-db.sh" "$bench_dir/demo.db" >/dev/null
start_service $'Driver=SQLite\nDataBase=demo.db'
url="http://127.0.0.1:8082"
lua="$(dirname "$0")/soak.lua"
out="$bench_dir/soak"
mkdir -p "$out"

load() { # load NAME METHOD STATUSES CONNECTIONS AUTH PATHS...
    local name="$1" method="$2" statuses="$3" connections="$4" auth="$5"
    shift 5
    local paths
    paths="$(IFS='|'; echo "$*")"
    local header=()
    [ "$auth" = yes ] && header=(-H "$bench_auth")
    SOAK_METHOD="$method" SOAK_STATUSES="$statuses" SOAK_PATHS="$paths" \
        wrk -t1 -c"$connections" -d"${seconds}s" --timeout 35s -s "$lua" "${header[@]}" "$url" >"$out/$name" 2>&1 &
    load_pids+=($!)
}
load_pids=()
load lists GET 200,404 6 yes \
    "/categeqp" "/categeqp?GrupoEQP=impressora" "/bancos?NomeBanco=ITA*" "/bairros?UFE_SG=SP" \
    "/modelo?NomeMDL=epson*" "/pessoafj?ESTADO=RJ" "/pessoafj?Raz%C3%A3o=A*" "/viewnotas001?ESTADO=SP&CFOP=5.*" \
    "/viewnotas001?NF_Cancelou=Sim" "/bancos?NomeBanco=NINGUEM"
load deletes DELETE 200,400 2 yes "/categeqp/999999" "/bancos/999999" "/modelo/999999" "/bairros/999999" \
    "/pessoafj/999999" "/viewnotas001/1" "/bancos/abc"
load bad GET 401,404,500 2 no "/nothing" "/bancos" "/ping?x=%zz"

# Slow clients: a few connections at a time that send a request head one byte every half second; the
# service drops them after its read time-out.
(
    end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        for _ in 1 2 3 4 5; do
            (
                exec 3<>/dev/tcp/127.0.0.1/8082 || exit 0
                head=$'GET /ping HTTP/1.1\r\nHost: soak\r\nX-Slow: '
                for ((i = 0; i < ${#head} && SECONDS < end; i++)); do
                    printf '%s' "${head:i:1}" >&3 2>/dev/null || break
                    sleep 0.5
                done
                exec 3>&-
            ) &
        done
        sleep 10
    done
    wait
) >/dev/null 2>&1 &
slow_pid=$!

sample() {
    local rss threads fds
    rss=$(awk '/^VmRSS/{print $2}' "/proc/$bench_pid/status")
    threads=$(awk '/^Threads/{print $2}' "/proc/$bench_pid/status")
    fds=$(ls "/proc/$bench_pid/fd" | wc -l)
    echo "$rss $threads $fds"
}
echo "time_s rss_kb threads fds"
samples=()
start=$SECONDS
while [ $((SECONDS - start)) -lt "$seconds" ]; do
    sleep "$interval"
    s="$(sample)"
    samples+=("$s")
    echo "$((SECONDS - start)) $s"
done
wait "${load_pids[@]}" 2>/dev/null || true
kill "$slow_pid" 2>/dev/null || true

failed=0
for name in lists deletes bad; do
    line="$(grep '^answers' "$out/$name" || echo "answers 0 unexpected -1")"
    echo "$name: $line"
    bad=$(echo "$line" | awk '{print $4}')
    answers=$(echo "$line" | awk '{print $2}')
    if [ "$bad" != 0 ] || [ "$answers" = 0 ]; then failed=1; fi
done
if [ "${#samples[@]}" -ge 3 ]; then
    read -r rss0 thr0 fd0 <<<"${samples[1]}"
    read -r rss1 thr1 fd1 <<<"${samples[-1]}"
    if [ $((rss1 - rss0)) -gt 20480 ] && [ $((rss1 * 100)) -gt $((rss0 * 120)) ]; then
        echo "memory trends upward: ${rss0} kB -> ${rss1} kB"
        failed=1
    fi
    [ $((thr1 - thr0)) -gt 4 ] && { echo "threads trend upward: $thr0 -> $thr1"; failed=1; }
    [ $((fd1 - fd0)) -gt 20 ] && { echo "descriptors trend upward: $fd0 -> $fd1"; failed=1; }
fi
[ "$failed" -eq 0 ] && echo "soak passed" || { echo "soak FAILED"; exit 1; }
