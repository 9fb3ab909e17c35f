#!/usr/bin/env bash
# The Windows service under Wine: cross-builds WinZorvelAPI.exe (into build-win/, or the folder given as
# $1), registers it with Wine's service manager in a fresh prefix, and checks registration, the controls,
# serving over loopback, SQL Server through Wine's ODBC (the scripted TDS server of the Linux tests,
# build/tds_script_server, built here when missing), HTTPS with a PFX, a start on a taken port or with a
# wrong certificate password, and removal. Prints one PASS/FAIL line per check and a
# closing count; exits 1 when any check failed.
#
# Wine's quirks this script works around (measured): the prefix must be complete (wineboot, then
# wineserver -w) before a persistent wineserver (-p) keeps services.exe alive between commands; the first
# command of the session starts services.exe, which keeps that command's stdout and stderr, so it writes
# to files; the event log exists only as "err:eventlog" lines on that stderr; "net start" reports success
# even for a service that stopped at once, so states are read with "sc query" and the port is probed.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-win}"
port=8082

stage=wine
. "$root/tests/wine/common.sh"

# ---- The executable and the test's client ---------------------------------------------------------
needs x86_64-w64-mingw32-g++-posix wine wineserver curl python3 sqlite3 openssl
cross_build

new_work
err="$work/err"
said="$err" said_as=stderr
blocker=""
tds_pid=""
cleanup() {
    [ -n "$blocker" ] && kill "$blocker" 2>/dev/null
    [ -n "$tds_pid" ] && kill "$tds_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

build_svcctl

# ---- A fresh prefix with the program in a folder whose name holds a blank ------------------------------
new_prefix -all,err+eventlog

folder="$WINEPREFIX/drive_c/Program Files/Zorvel API"
program='C:\Program Files\Zorvel API\WinZorvelAPI.exe'
mkdir -p "$folder"
cp "$build/WinZorvelAPI.exe" "$folder/"
user="wine-test"
password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
settings() { # settings [LINES...]: the settings file, with the API credentials and the given lines
    { echo "[DEFAULT]"; echo "ApiUser=$user"; echo "ApiPassword=$password"; printf '%s\n' "$@"; } >"$folder/WinZorvelAPI.ini"
}

out="$work/out"
run() { # run ARGS...: the program with its output in $out and $err; returns its exit code
    timeout 60 wine "$program" "$@" >"$out" 2>"$err"
}
text() { tr -d '\r' <"$1"; }
has_header() { grep -qi "^$1"$'\r'"\$" "$work/http"; }

installed_ok() { run /install && [ "$(text "$out")" = "Service installed successfully" ] && [ ! -s "$err" ]; }
check "/install registers the service" installed_ok

registration_ok() {
    timeout 30 wine "$work/svcctl.exe" config ZorvelService | tr -d '\r' >"$work/config" &&
        diff -u - "$work/config" <<EOF
type=16
start=3
error_control=1
command="$program"
account=LocalSystem
display_name=ZorvelAPIService
EOF
}
check "registered: own process, manual start, normal errors, quoted path, local system" registration_ok
check "sc query shows the service stopped" eval 'timeout 30 wine sc query ZorvelService | tr -d "\r" | grep -q "STATE *: 1  STOPPED"'

registry_ok() {
    timeout 30 wine reg export 'HKLM\SYSTEM\CurrentControlSet\Services\ZorvelService' "$work/service.reg" /y \
        >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$work/service.reg" | tr -d '\r' >"$work/service.txt"
    local description='"Serviço de End Points (API porta 8082) do ERP ZORVEL"'
    grep -qx "\"Name\"=$description" "$work/service.txt" && grep -qx "\"Description\"=$description" "$work/service.txt"
}
check "Name and Description hold the description text" registry_ok

failure_ok() { # failure_ok VERB ARGS...: exit 1, nothing on stdout, the failure text on stderr
    local verb="$1"
    shift
    not run "$@" && [ ! -s "$out" ] &&
        text "$err" | grep -qx "Service \"ZorvelAPIService\" failed to $verb with error: \"[^\"]\{1,\}\""
}
check "-INSTALL of an installed service fails with the failure text" failure_ok install -INSTALL
check "/install /silent still reports a failure" failure_ok install /install /silent

direct_ok() { not run && text "$err" | grep -q 'cannot be started directly' && text "$err" | grep -q '/install'; }
check "started outside the service manager: says how to install, exit 1" direct_ok

check "--help and /? print the usage, exit 0" eval \
    'run --help && text "$out" | grep -q "^Usage: WinZorvelAPI" && run "/?" && text "$out" | grep -q "^Usage: WinZorvelAPI"'
check "--version prints the version and commit, exit 0" eval \
    'run --version && text "$out" | grep -qE "^WinZorvelAPI [0-9]+\.[0-9]+\.[0-9]+ \("'
unknown_ok() {
    local code=0
    run --bogus || code=$?
    [ "$code" -eq 2 ] && [ ! -s "$out" ] && text "$err" | grep -q "^Unknown switch: --bogus" &&
        text "$err" | grep -q "^Usage: WinZorvelAPI" && not answers
}
check "an unknown switch: the usage on stderr, exit 2, nothing started" unknown_ok

# ---- Serving ---------------------------------------------------------------------------------------
# SQL Server on a loopback port where nothing listens (the discard port).
settings "Server=127.0.0.1,9"
check "net start: RUNNING and the port answers" eval \
    'timeout 30 wine net start ZorvelService >/dev/null 2>&1 && wait_until 5 answers && is_state RUNNING'
check "GET /ping with the credentials: pong and open CORS" eval \
    'get /ping -u "$user:$password" && status_is 200 && body_is pong && has_header "Access-Control-Allow-Origin: \\*"'
check "GET /ping without credentials: 401" eval 'get /ping && status_is 401'
# The API reference page and the library's script it names, both from the program itself.
docs_ok() {
    get /docs -u "$user:$password" && status_is 200 && grep -qi "^Content-Security-Policy: default-src 'none'" "$work/http" ||
        return 1
    local bundle
    bundle="$(grep -o '/docs/swagger-ui-bundle\.[0-9a-f]*\.js' "$work/http" | head -1)"
    [ -n "$bundle" ] && get "$bundle" -u "$user:$password" && status_is 200 &&
        grep -qi "^Cache-Control: private, max-age=31536000, immutable" "$work/http" && grep -q SwaggerUIBundle "$work/http"
}
check "GET /docs: the page, and the Swagger UI script it names, served by the program itself" docs_ok

if (exec 3<>/dev/tcp/127.0.0.1/9) 2>/dev/null; then
    echo "SKIP SQL Server unreachable: something listens on 127.0.0.1:9"
else
    check "GET /categeqp, SQL Server unreachable: 500 and the connection text" eval \
        'get /categeqp -u "$user:$password" && status_is 500 && body_is "Erro ao conectar com o Banco de Dados !"'
fi

# ---- SQL Server through Wine's ODBC ------------------------------------------------------------------
# Wine's odbc32 hands the connection to the host's unixODBC, whose FreeTDS driver logs in to the scripted
# TDS server of the Linux tests on a loopback port, with the account of tests/tds/tds_account.h. The server
# answers as tests/tds/resources_test.cpp scripts it, so the answers expected here are those tests' own;
# it also reports each login and statement it received, which shows how the filter values travelled.
tds_server="${ZORVEL_TDS_SERVER:-$root/build/tds_script_server}"
if [ ! -x "$tds_server" ] && [ -f "$root/build/build.ninja" ]; then
    ninja -C "$root/build" -j"$jobs" tds_script_server >"$work/tds-build.log" 2>&1
fi
tds_port=""
if [ -x "$tds_server" ]; then
    mkfifo "$work/tds.in"
    # Bounded like every other wait here: it ends when its input closes, at the latest after 5 minutes.
    # It also answers as the SQL Server Browser for the instance ZORVELTEST (UDP 127.0.0.1:1434), once it
    # holds the machine-wide lock of that port, which the Linux tests take too.
    timeout 300 "$tds_server" --instance ZORVELTEST <"$work/tds.in" >"$work/tds.out" 2>"$work/tds.err" &
    tds_pid=$!
    exec 5>"$work/tds.in" # the server runs while this stays open
    # The Browser's port may be held by a Linux test for a few seconds.
    wait_until 60 eval '[ "$(wc -l <"$work/tds.out")" -ge 1 ]' && tds_port="$(head -1 "$work/tds.out")"
fi
tds_records() { # tds_records: what the TDS server received since the last call, one login or statement a line
    local before
    before="$(grep -c '^end$' "$work/tds.out")"
    echo >&5
    wait_until 5 eval '[ "$(grep -c "^end\$" "$work/tds.out")" -gt '"$before"' ]' || return 1
    awk -v n="$before" '/^end$/ { ends++; next } ends == n && NR > 1' "$work/tds.out"
}
unheard() { tds_records >/dev/null; } # forgets what arrived so far, so that a failed check leaves nothing behind
received() { # received LINE...: the TDS server received exactly these since the last call
    diff -u <(printf '%s\n' "$@") <(tds_records) | tail -n +3 | sed 's/^/    /' >"$work/received"
    [ ! -s "$work/received" ] || { cat "$work/received"; return 1; }
}
# The lines of tds_records: a login, and a statement with its parameters' declarations and values.
login_line() { printf 'login\t%s\t%s' zorvel_app VALDORIM; }
statement_line() { # statement_line KIND TEXT DECLARATIONS [TYPE=VALUE...]
    local IFS=$'\t'
    printf 'request\t%s' "$*"
}
if [ -z "$tds_port" ]; then
    echo "FAIL setup: the scripted TDS server ($tds_server; scripts/build.sh builds it)"
    failed=$((failed + 1))
else
    settings "Server=127.0.0.1,$tds_port" "DataBase=VALDORIM" "UserSQL=zorvel_app" "PasswordSQL=s3nh@;F0rte="
    categories='[{"idcateqp":1,"grupoeqp":"IMPRESSORA"},{"idcateqp":2,"grupoeqp":null}]'
    check "GET /categeqp from SQL Server: 200, the rows as JSON, one plain SELECT after the login" eval \
        'unheard && get /categeqp -u "$user:$password" && status_is 200 &&
         has_header "Content-Type: application/json; charset=UTF-8" && body_is "$categories" &&
         received "$(login_line)" "$(statement_line batch "SELECT TOP 500 * FROM [CategEQP]" "")"'
    # "á" reaches the server upper-cased by the system's casing, as an nvarchar parameter, never in the text.
    check "GET /categeqp?GrupoEQP=d'ávila*: the value as the nvarchar parameter D'ÁVILA%" eval \
        'unheard && get "/categeqp?GrupoEQP=d%27%C3%A1vila*&grupoeqp=ignored" -u "$user:$password" &&
         status_is 200 && body_is "$categories" &&
         received "$(statement_line sp_executesql "SELECT TOP 500 * FROM [CategEQP] WHERE [GrupoEQP] LIKE @P1" \
             "@P1 NVARCHAR(4000)" "nvarchar(4000)=D'"'"'ÁVILA%")"'
    # Non-ASCII text in a column's name (in the statement and in the JSON key) and in a value, both ways.
    bank='[{"idbanco":3,"banco":"341","nomebanco":"ITA\u00DA UNIBANCO","ag\u00EAncia":"0001","rateio":false,'
    bank+='"obs":[1,2],"saldoconta":1500.25}]'
    check "GET /bancos?Agência=0001&NomeBanco=itaú*: the statement and the values, the rows escaped" eval \
        'unheard && get "/bancos?Ag%C3%AAncia=0001&NomeBanco=ita%C3%BA*&DARF_Code=5952" -u "$user:$password" &&
         status_is 200 && body_is "$bank" &&
         received "$(statement_line sp_executesql \
             "SELECT TOP 500 * FROM [Bancos] WHERE [NomeBanco] LIKE @P1 AND [Agência] = @P2 AND [DARF_Code] = @P3" \
             "@P1 NVARCHAR(4000),@P2 NVARCHAR(4000),@P3 NVARCHAR(4000)" \
             "nvarchar(4000)=ITAÚ%" "nvarchar(4000)=0001" "nvarchar(4000)=5952")"'
    refusal='The DELETE statement conflicted with the REFERENCE constraint "FK_Modelo_CategEQP". The conflict '
    refusal+="occurred in database \"VALDORIM\", table \"dbo.Modelo\", column 'IdCatEQP'."
    check "DELETE /categeqp/1 refused by the server: 400 and the server's own sentence" eval \
        'unheard && get /categeqp/1 -X DELETE -u "$user:$password" && status_is 400 &&
         body_is "Erro ao excluir CategEQP:$refusal" &&
         received "$(statement_line sp_executesql "DELETE FROM [CategEQP] WHERE [IdCatEQP] = @P1" "@P1 INT" int=1)"'
    # A named instance: the service asks the Browser for ZORVELTEST's port, then Wine's ODBC hands FreeTDS
    # "127.0.0.1\ZORVELTEST" (".\ZORVELTEST" mapped to the loopback address), which asks it too.
    settings 'Server=.\ZORVELTEST' "DataBase=VALDORIM" "UserSQL=zorvel_app" "PasswordSQL=s3nh@;F0rte="
    check "GET /categeqp from the named instance .\\ZORVELTEST, found through the Browser: 200, the rows" eval \
        'unheard && get /categeqp -u "$user:$password" && status_is 200 && body_is "$categories" &&
         received "$(login_line)" "$(statement_line batch "SELECT TOP 500 * FROM [CategEQP]" "")"'
    settings 'Server=127.0.0.1\NOSUCH' "DataBase=VALDORIM" "UserSQL=zorvel_app" "PasswordSQL=s3nh@;F0rte="
    check "an instance the Browser does not answer for: 500 and the connection text, the log names it" eval \
        'unheard && get /categeqp -u "$user:$password" && status_is 500 &&
         body_is "Erro ao conectar com o Banco de Dados !" && [ -z "$(tds_records)" ] &&
         grep -q "Browser service at 127.0.0.1 (UDP 1434) did not answer for the instance \"NOSUCH\"" \
             "$folder/WinZorvelAPI-$(date +%Y-%m-%d).log"'
    # Read-only work: with ReadOnlyLists the list's login carries the read-only intent flag, the delete's
    # (a connection of its own) does not.
    settings "Server=127.0.0.1,$tds_port" "DataBase=VALDORIM" "UserSQL=zorvel_app" "PasswordSQL=s3nh@;F0rte=" \
        "ReadOnlyLists=Yes"
    check "ReadOnlyLists=Yes: the list logs in with the read-only intent, the delete with read-write" eval \
        'unheard && get /categeqp -u "$user:$password" && status_is 200 && body_is "$categories" &&
         received "$(login_line)$(printf "\tread-only")" "$(statement_line batch "SELECT TOP 500 * FROM [CategEQP]" "")" &&
         get /categeqp/1 -X DELETE -u "$user:$password" && status_is 400 &&
         received "$(login_line)" "$(statement_line sp_executesql "DELETE FROM [CategEQP] WHERE [IdCatEQP] = @P1" "@P1 INT" int=1)"'
    wrong_password="wrong-$(head -c 9 /dev/urandom | base64 | tr -d '/+=')"
    settings "Server=127.0.0.1,$tds_port" "DataBase=VALDORIM" "UserSQL=zorvel_app" "PasswordSQL=$wrong_password"
    check "a wrong PasswordSQL: the login refused (18456), 500 and the connection text, never the password" eval \
        'unheard && get /categeqp -u "$user:$password" && status_is 500 &&
         body_is "Erro ao conectar com o Banco de Dados !" && received "$(login_line)" &&
         grep -q "cannot connect to the database: .*(SQLSTATE 42000, native 18456)" \
             "$folder/WinZorvelAPI-$(date +%Y-%m-%d).log" &&
         not grep -qF -- "$wrong_password" "$folder"/*.log "$work/services.err"'
    exec 5>&- # the server ends when its input closes
    wait "$tds_pid"
    tds_pid=""
fi

# The settings are read afresh by every connection: switch to an embedded database beside the program.
sqlite3 "$folder/zorvel.db" <<'SQL'
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40), "Ativo" bit);
INSERT INTO "CategEQP" VALUES (1, 'Informática', 1), (2, 'Impressão', 0), (3, 'INFORMÁTICA', 1);
WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO "CategEQP" SELECT i, 'Categoria ' || (i % 23), i % 2 FROM n;
SQL
settings "Driver=SQLite" "DataBase=zorvel.db"
if grep -aq "has no SQLite support" "$folder/WinZorvelAPI.exe"; then
    check "GET /categeqp, build without SQLite: 500" eval 'get /categeqp -u "$user:$password" && status_is 500'
else
    # The filter is upper-cased by the system's casing on both sides: "ç", "á" included.
    check "GET /categeqp?GrupoEQP=informática from SQLite: both spellings, JSON" eval \
        'get "/categeqp?GrupoEQP=inform%C3%A1tica" -u "$user:$password" && status_is 200 &&
         body_is "[{\"idcateqp\":1,\"grupoeqp\":\"Inform\\u00E1tica\",\"ativo\":true},{\"idcateqp\":3,\"grupoeqp\":\"INFORM\\u00C1TICA\",\"ativo\":true}]"'
    # curl decodes what the service compressed: zstd for a client that accepts it, gzip for one that
    # accepts only gzip, both the same bytes as the plain answer.
    compressed_ok() {
        curl -s -m 10 -o "$work/plain" -u "$user:$password" "http://127.0.0.1:$port/categeqp" &&
            [ "$(wc -c <"$work/plain")" -gt 8000 ] &&
            for encoding in "zstd" "gzip"; do
                curl -s -m 10 --compressed -H "Accept-Encoding: $encoding" -D "$work/head" -o "$work/decoded" \
                    -u "$user:$password" "http://127.0.0.1:$port/categeqp" &&
                    grep -qix "content-encoding: $encoding"$'\r' "$work/head" &&
                    cmp -s "$work/plain" "$work/decoded" || return 1
            done
    }
    check "GET /categeqp of 394 rows: zstd and gzip decode to the plain answer" compressed_ok
fi

pause_ok() {
    timeout 30 wine "$work/svcctl.exe" pause ZorvelService | tr -d '\r' | grep -qx 'state=PAUSED' &&
        get /ping -u "$user:$password" && body_is pong &&
        timeout 30 wine "$work/svcctl.exe" continue ZorvelService | tr -d '\r' | grep -qx 'state=RUNNING' &&
        timeout 30 wine "$work/svcctl.exe" interrogate ZorvelService >/dev/null
}
check "pause keeps serving, continue and interrogate are accepted" pause_ok

# Credentials are read once, when the service is created: a new password counts after a restart only.
old_password="$password"
password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
settings "Server=127.0.0.1,9"
check "a changed password is not taken while running" eval 'get /ping -u "$user:$old_password" && status_is 200'

check "net stop: STOPPED and the port closed" eval \
    'timeout 30 wine net stop ZorvelService >/dev/null 2>&1 && is_state STOPPED && not answers'

# ---- A taken port ----------------------------------------------------------------------------------
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET6)
s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
s.bind(("::", int(sys.argv[1])))
s.listen()
time.sleep(60)' "$port" &
blocker=$!
wait_until 5 eval "curl -s -o /dev/null -m 1 http://127.0.0.1:$port/ || [ \$? -ne 7 ]"
taken_ok() {
    timeout 30 wine net start ZorvelService >/dev/null 2>&1
    wait_until 5 is_state STOPPED &&
        timeout 30 wine "$work/svcctl.exe" status ZorvelService | tr -d '\r' | grep -qx 'exit=1066'
}
check "port taken: the start fails and the service is STOPPED" taken_ok
check "port taken: error event 'Service failed on start: ...8082...'" eval \
    'wait_until 5 grep -q "err:eventlog:ReportEventW L\"Service failed on start: .*8082" "$work/services.err"'
kill "$blocker" 2>/dev/null
wait "$blocker" 2>/dev/null
blocker=""

check "started again once the port is free, with the new password" eval \
    'timeout 30 wine net start ZorvelService >/dev/null 2>&1 && wait_until 5 answers &&
     get /ping -u "$user:$password" && body_is pong && get /ping -u "$user:$old_password" && status_is 401 &&
     timeout 30 wine net stop ZorvelService >/dev/null 2>&1'

# ---- HTTPS -----------------------------------------------------------------------------------------
# A certificate for localhost made here, served from a PFX beside the program (a relative path).
https_port=8443
pfx_password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" \
    >/dev/null 2>&1 &&
    openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout "pass:$pfx_password" \
        -out "$folder/api.pfx" || { echo "FAIL setup: certificate"; failed=$((failed + 1)); }
https_get() { # https_get PATH [CURL ARGS...]: like get, over HTTPS checked against the certificate
    local path="$1"
    shift
    curl -s -i -m 5 -o "$work/http" --cacert "$work/cert.pem" --resolve "localhost:$https_port:127.0.0.1" \
        "$@" "https://localhost:$https_port$path" 2>/dev/null
}
https_answers() { https_get /ping; }
start_failed() { # start_failed TEXT: a start that stops at once and leaves an error event holding TEXT
    timeout 30 wine net start ZorvelService >/dev/null 2>&1
    wait_until 5 is_state STOPPED &&
        wait_until 5 grep -q "err:eventlog:ReportEventW L\"Service failed on start: .*$1" "$work/services.err"
}
if grep -aq "has no HTTPS support" "$folder/WinZorvelAPI.exe"; then
    settings "Server=127.0.0.1,9" "HttpsPort=$https_port" "CertificateFile=api.pfx" "CertificatePassword=$pfx_password"
    check "HttpsPort in a build without OpenSSL: the start fails saying so" start_failed "no HTTPS support"
else
    settings "Server=127.0.0.1,9" "HttpsPort=$https_port" "CertificateFile=api.pfx" "CertificatePassword=$pfx_password"
    check "net start with a PFX: GET /ping over HTTPS answers pong, checked against the certificate" eval \
        'timeout 30 wine net start ZorvelService >/dev/null 2>&1 && wait_until 5 https_answers && is_state RUNNING &&
         https_get /ping -u "$user:$password" && status_is 200 && body_is pong'
    check "HTTPS over TLS 1.3 and 1.2; a plain-HTTP request to its port gets 400; HTTP still on 8082" eval \
        'https_get /ping -u "$user:$password" --tlsv1.3 && body_is pong &&
         https_get /ping -u "$user:$password" --tls-max 1.2 && body_is pong &&
         curl -s -i -m 5 -o "$work/http" "http://127.0.0.1:$https_port/ping" && status_is 400 &&
         get /ping -u "$user:$password" && body_is pong'
    check "net stop: both ports closed" eval \
        'timeout 30 wine net stop ZorvelService >/dev/null 2>&1 && is_state STOPPED && not answers && not https_answers'
    settings "Server=127.0.0.1,9" "HttpsPort=$https_port" "CertificateFile=api.pfx" "CertificatePassword=wrong-$pfx_password"
    check "a wrong CertificatePassword: the start fails naming the PFX, never the password" eval \
        'start_failed "api.pfx: wrong CertificatePassword" && not grep -q "wrong-$pfx_password" "$work/services.err"'
fi

# ---- The log file, and a stop with lists in processing ----------------------------------------------
# Every line of a day goes to a file beside the program; files of days more than 14 days back go when a
# day's file is opened. A stop lets the requests in processing write their answers first.
if ! grep -aq "has no SQLite support" "$folder/WinZorvelAPI.exe"; then
    today="$(date +%Y-%m-%d)"
    recent="$(date -d '-3 days' +%Y-%m-%d)"
    : >"$folder/WinZorvelAPI-2000-01-01.log"
    : >"$folder/WinZorvelAPI-$recent.log"
    : >"$folder/WinZorvelAPI-notes.log"
    # Lists that take a while: a pattern compared over many rows, matching none, eight at once on the
    # machine's cores, so that some are still in processing when the stop comes. Their keys follow the
    # rows already there.
    sqlite3 "$folder/zorvel.db" "WITH RECURSIVE n(i) AS (SELECT MAX(IdCatEQP) + 1 FROM CategEQP UNION ALL
        SELECT i + 1 FROM n WHERE i < 1500000) INSERT INTO CategEQP SELECT i, 'Grupo ' || i, 1 FROM n;"
    settings "Driver=SQLite" "DataBase=zorvel.db"
    inflight_ok() {
        timeout 30 wine net start ZorvelService >/dev/null 2>&1 && wait_until 5 answers || return 1
        local pids=() i
        for i in 1 2 3 4 5 6 7 8; do
            curl -s -o /dev/null -w '%{http_code}' -m 30 -u "$user:$password" \
                "http://127.0.0.1:$port/categeqp?GrupoEQP=*zz*" >"$work/inflight.$i" &
            pids+=($!)
        done
        # The stop comes once all eight are connected and their requests read.
        wait_until 10 eval '[ "$(ss -Htn state established "( dport = :$port )" | wc -l)" -ge 8 ]'
        sleep 0.3
        timeout 30 wine net stop ZorvelService >/dev/null 2>&1
        wait "${pids[@]}"
        local codes
        codes="$(cat "$work"/inflight.*)"
        # None lost: every list answered in full, and the stop cut nothing. (Whether some were still in
        # processing when the stop came depends on the machine's speed; the stop's line says how many.)
        if [ "$codes" = "404404404404404404404404" ] && is_state STOPPED &&
            not grep -q "answered, [1-9][0-9]* cut" "$folder/WinZorvelAPI-$today.log"; then
            echo "    $(grep -h "requests in processing" "$folder/WinZorvelAPI-$today.log" | tail -1 |
                sed 's/^.*stop: /stop: /')"
            return 0
        fi
        echo "    answers: $codes; state: $(state); log: $(grep -h "stop" "$folder/WinZorvelAPI-$today.log" | tail -2)"
        return 1
    }
    check "net stop with slow lists under way: each answered in full, nothing cut, then STOPPED" inflight_ok
    check "the day's log file holds the access lines, never the password" eval \
        'grep -q "\"GET /ping\" 200" "$folder/WinZorvelAPI-$today.log" &&
         not grep -qF -- "$password" "$folder/WinZorvelAPI-$today.log"'
    check "log files of days more than 14 days back removed, others kept" eval \
        '[ ! -e "$folder/WinZorvelAPI-2000-01-01.log" ] && [ -e "$folder/WinZorvelAPI-$recent.log" ] &&
         [ -e "$folder/WinZorvelAPI-notes.log" ]'
fi

# ---- Removal ---------------------------------------------------------------------------------------
uninstalled_ok() {
    run /uninstall && [ "$(text "$out")" = "Service uninstalled successfully" ] &&
        not timeout 30 wine sc query ZorvelService >/dev/null 2>&1
}
check "/uninstall removes the service" uninstalled_ok
check "/uninstall of a missing service fails with the failure text" failure_ok uninstall /UNINSTALL
check "/silent hides success" eval \
    'run /INSTALL -silent && [ ! -s "$out" ] && [ ! -s "$err" ] && run -uninstall /Silent && [ ! -s "$out" ] && [ ! -s "$err" ]'

finish
