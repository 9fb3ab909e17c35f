# Shared by the benchmarks: runs a copy of the built program on port 8082 in a temporary folder with
# its own settings (extra settings lines in $1), and stops it on exit.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_dir="$(mktemp -d)"
cp "$root/build/WinZorvelAPI" "$bench_dir/"
bench_password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
bench_auth="Authorization: Basic $(printf 'bench:%s' "$bench_password" | base64 -w0)"
start_service() {
    printf '[DEFAULT]\nApiUser=bench\nApiPassword=%s\n%s\n' "$bench_password" "${1:-}" > "$bench_dir/WinZorvelAPI.ini"
    "$bench_dir/WinZorvelAPI" 2>>"$bench_dir/service.log" &
    bench_pid=$!
    trap 'kill $bench_pid 2>/dev/null; wait $bench_pid 2>/dev/null; rm -rf "$bench_dir"' EXIT
    for _ in $(seq 100); do
        curl -s -o /dev/null http://127.0.0.1:8082/ && return 0
        sleep 0.05
    done
    echo "service did not start" >&2
    exit 1
}
# run_wrk URL [HEADER]: bounded load over keep-alive connections, with one more request header if given;
# prints requests per second and p99 latency.
run_wrk() {
    local out extra=()
    [ -n "${2:-}" ] && extra=(-H "$2")
    out="$(wrk -t2 -c"${CONNECTIONS:-32}" -d"${DURATION:-10}s" --latency -H "$bench_auth" "${extra[@]}" "$1")"
    echo "$out" | grep -E 'Requests/sec|Non-2xx|Socket errors' || true
    echo "$out" | awk '/Latency Distribution/{f=1} f && /99%/{print "p99 latency: " $2; exit}'
}
