#!/usr/bin/env bash
# GET /ping with ApiPassword in the clear, then with ApiPasswordHash (the same password): after the first
# request, a hashed password is checked from the memory of verified logins, so the two should be close.
# Over 32 keep-alive connections for 10 s each (DURATION, CONNECTIONS), on PORT (18083).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(mktemp -d)"
port="${PORT:-18083}"
cp "$root/build/WinZorvelAPI" "$dir/"
password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
auth="Authorization: Basic $(printf 'bench:%s' "$password" | base64 -w0)"
hash="$(printf '%s\n' "$password" | "$dir/WinZorvelAPI" --hash-password)"
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
run() { # $1: title, $2: the password line of the settings
    printf '[DEFAULT]\nApiUser=bench\n%s\nHttpPort=%s\n' "$2" "$port" > "$dir/WinZorvelAPI.ini"
    "$dir/WinZorvelAPI" 2>>"$dir/service.log" &
    pid=$!
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && break
        sleep 0.05
    done
    echo "$1"
    wrk -t2 -c"${CONNECTIONS:-32}" -d"${DURATION:-10}s" --latency -H "$auth" "http://127.0.0.1:$port/ping" |
        grep -E 'Requests/sec|Non-2xx|Socket errors|^ +99%' || true
    kill $pid; wait $pid 2>/dev/null || true; pid=
}
run "GET /ping, ApiPassword" "ApiPassword=$password"
run "GET /ping, ApiPasswordHash" "ApiPasswordHash=$hash"
