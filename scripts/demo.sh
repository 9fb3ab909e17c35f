#!/usr/bin/env bash
# Installs the dependencies, builds the program (not the tests: scripts/test.sh builds those, in the same
# build/), prepares the demo database and a settings file with a freshly generated API password, and runs
# the service in the foreground on port 8082 (Ctrl+C stops it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" program
"$root/demo/build-demo-db.sh" "$root/build/zorvel-demo.db"

password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | cut -c1-20)"
umask 077
cat > "$root/build/WinZorvelAPI.ini" <<INI
; Demo settings: the embedded SQLite database beside the program.
[DEFAULT]
Driver=SQLite
DataBase=zorvel-demo.db
ApiUser=demo
ApiPassword=$password
INI

cat <<TEXT

WinZorvelAPI demo on port 8082, serving $root/build/zorvel-demo.db
User "demo", password "$password" (generated now; kept in build/WinZorvelAPI.ini)

Open http://127.0.0.1:8082/docs in a browser (same user and password): every route, to read and try.
Or try, from another terminal:
  curl -u demo:$password http://127.0.0.1:8082/ping
  curl -u demo:$password 'http://127.0.0.1:8082/bancos?NomeBanco=ITA*'
  curl -u demo:$password 'http://127.0.0.1:8082/bairros?UFE_SG=sp&BAI_NO=vila*'
  curl -u demo:$password 'http://127.0.0.1:8082/viewnotas001?ESTADO=sp&CFOP=5.*'
  curl -u demo:$password -X DELETE http://127.0.0.1:8082/categeqp/40

Stop with Ctrl+C.
TEXT
exec "$root/build/WinZorvelAPI"
