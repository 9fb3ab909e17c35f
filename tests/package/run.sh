#!/usr/bin/env bash
# The packages as an administrator meets them, on this machine (as root; containers are not available
# here): builds the .deb from the built program (build/, or the folder given as $1), installs it with
# dpkg -i, checks the user, the files and their modes, the unit (systemd-analyze verify), the credentials
# condition, then serves /ping and a list from an SQLite database as the service's user with the installed
# settings, over HTTP and then over HTTPS too (a certificate made here, set up as the sample says),
# upgrades to a newer version keeping the edited settings, removes and purges, and checks that nothing is
# left. The Windows zip's contents are checked when build-win/ holds the cross-built program.
#
# Systemd need not run this machine: the program is started the way the unit starts it (its user, no new
# privileges), in the background and bounded in time. Whatever happens, the exit trap stops the program and
# purges the package. Serves on the fixed ports 8082 and 8443, so it runs apart from the other stages.
# Prints one PASS/FAIL line per check and a closing count; exits 1 when any check failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
package=winzorvelapi
user=winzorvelapi
settings=/etc/winzorvelapi/WinZorvelAPI.ini
program=/usr/lib/winzorvelapi/WinZorvelAPI
unit=/lib/systemd/system/ZorvelService.service
wants=/etc/systemd/system/multi-user.target.wants/ZorvelService.service
port=8082

passed=0
failed=0
check() { # check NAME COMMAND...: runs the command, PASS when it succeeds; returns its outcome
    local name="$1"
    shift
    if "$@"; then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        failed=$((failed + 1))
        return 1
    fi
}
finish() {
    echo "package: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}
setup_failed() {
    echo "FAIL setup: $1"
    failed=$((failed + 1))
    finish
}
# equal WHAT ACTUAL EXPECTED: true when they match, else says what differs
equal() {
    [ "$2" = "$3" ] && return 0
    echo "    $1: got '$2', expected '$3'"
    return 1
}
has_lines() { # has_lines FILE LINE...: the file holds each line, whole
    local file="$1" line
    shift
    for line in "$@"; do
        grep -qxF -- "$line" "$file" || { echo "    $file has no line '$line'"; return 1; }
    done
}
said_on_failure() { # said_on_failure FILE COMMAND...: runs the command; when it fails, shows the file
    local file="$1"
    shift
    "$@" && return 0
    sed 's/^/    | /' "$file"
    return 1
}
absent() { # absent PATH...: none of the paths exists (not even as a dangling link)
    local path ok=0
    for path in "$@"; do
        if [ -e "$path" ] || [ -L "$path" ]; then
            echo "    still there: $path"
            ok=1
        fi
    done
    return $ok
}
mode_owner() { stat -c '%a %U %G' "$1" 2>/dev/null; }
# Runs dpkg, waiting up to 5 minutes while another program (an install beside this test, unattended
# upgrades) holds dpkg's lock, as apt does with DPkg::Lock::Timeout: dpkg 1.21 itself fails at once.
dpkg_waiting() {
    local out status waited=0
    out="$(mktemp)"
    while :; do
        dpkg "$@" >"$out" 2>&1
        status=$?
        if [ "$status" -ne 0 ] && [ "$waited" -lt 300 ] &&
            grep -qE "frontend lock|database is locked|locked by another process" "$out"; then
            [ "$waited" -eq 0 ] && echo "(dpkg's lock is held by another program: waiting for it)"
            sleep 1
            waited=$((waited + 1))
            continue
        fi
        cat "$out"
        rm -f "$out"
        return "$status"
    done
}
# "ii" installed, "rc" removed with its settings kept, nothing when not installed at all.
installed_status() {
    local status
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | tr -d ' ')"
    case "$status" in un | pn) ;; *) echo "$status" ;; esac
}
# What belongs to the package anywhere it could leave something: compared before and after.
traces() {
    find /etc /var/lib /usr/lib /lib/systemd /usr/share/doc -xdev -iname '*zorvel*' 2>/dev/null | sort
    grep -h "^$user:" /etc/passwd /etc/group /etc/shadow /etc/gshadow 2>/dev/null
}

# ---- Preconditions: root, the tools, and no earlier installation to spoil ------------------------------
[ "$(id -u)" -eq 0 ] || setup_failed "must run as root (dpkg -i)"
for tool in dpkg dpkg-deb dpkg-shlibdeps systemd-analyze setpriv curl sqlite3 cmake python3; do
    command -v "$tool" >/dev/null || setup_failed "$tool missing (scripts/install-deps.sh)"
done
if [ -n "$(installed_status)" ] || getent passwd "$user" >/dev/null || getent group "$user" >/dev/null; then
    setup_failed "$package (or its user) is already on this machine; this test installs and purges it: \
run 'dpkg --purge $package' first"
fi
[ -x "$build/WinZorvelAPI" ] || setup_failed "no program in $build (scripts/build.sh)"

work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill -TERM "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    if [ -n "$(installed_status)" ]; then
        echo "cleanup: purging $package"
        dpkg_waiting --purge "$package" >/dev/null 2>&1 || dpkg_waiting --purge --force-all "$package" >/dev/null 2>&1
    fi
    # Whatever a failed purge left (the user was checked absent before the test).
    rm -rf /etc/winzorvelapi /var/lib/winzorvelapi /usr/lib/winzorvelapi
    getent passwd "$user" >/dev/null && userdel "$user" 2>/dev/null
    getent group "$user" >/dev/null && groupdel "$user" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
before="$(traces)"

# ---- The package --------------------------------------------------------------------------------------
version="$("$build/WinZorvelAPI" --version | cut -d' ' -f2)"
deb="$("$root/packaging/linux/build-deb.sh" "$build/WinZorvelAPI" "$version" "$work/dist")" ||
    setup_failed "packaging/linux/build-deb.sh"
check "package named after the version and architecture" \
    equal name "$(basename "$deb")" "${package}_${version}_$(dpkg --print-architecture).deb"
depends="$(dpkg-deb -f "$deb" Depends)"
depends_on_libraries() {
    local library
    for library in libc6 libstdc++6 libicu libsqlite3 libodbc libssl3 adduser; do
        [[ ", $depends" == *", $library"* ]] || { echo "    Depends lacks $library: $depends"; return 1; }
    done
}
check "Depends names the linked libraries and adduser" depends_on_libraries
check "Recommends the FreeTDS driver" equal Recommends "$(dpkg-deb -f "$deb" Recommends)" tdsodbc
check "the settings file is the only conffile" \
    equal conffiles "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" "$settings"
# Modes as packed: the settings are never readable by all, not even before postinst runs.
dpkg-deb -c "$deb" | awk '{ line = $1 " " $2 " " $6; if (NF > 6) line = line " " $7 " " $8; print line }' \
    >"$work/contents"
check "packed program, settings, link and unit" said_on_failure "$work/contents" has_lines "$work/contents" \
    "-rwxr-xr-x root/root ./usr/lib/winzorvelapi/WinZorvelAPI" \
    "-rw-r----- root/root ./etc/winzorvelapi/WinZorvelAPI.ini" \
    "lrwxrwxrwx root/root ./usr/lib/winzorvelapi/WinZorvelAPI.ini -> /etc/winzorvelapi/WinZorvelAPI.ini" \
    "-rw-r--r-- root/root ./lib/systemd/system/ZorvelService.service"

# ---- Installation -------------------------------------------------------------------------------------
dpkg_waiting -i "$deb" </dev/null >"$work/install.log" 2>&1
check "dpkg -i installs it" said_on_failure "$work/install.log" equal status "$(installed_status)" ii
check "installation prints no warning" said_on_failure "$work/install.log" \
    bash -c "! grep -qi 'warn\|error' '$work/install.log'"
system_user() {
    local entry uid shell home
    entry="$(getent passwd "$user")" || { echo "    no user $user"; return 1; }
    IFS=: read -r _ _ uid _ _ home shell <<<"$entry"
    equal home "$home" /var/lib/winzorvelapi && equal shell "$shell" /usr/sbin/nologin &&
        [ "$uid" -lt 1000 ] && equal group "$(id -gn "$user")" "$user"
}
check "system user $user with its own group, no login" system_user
check "program 0755 root" equal program "$(mode_owner "$program")" "755 root root"
check "settings 0640 root:$user" equal settings "$(mode_owner "$settings")" "640 root $user"
check "settings linked beside the program" \
    equal link "$(readlink /usr/lib/winzorvelapi/WinZorvelAPI.ini)" "$settings"
check "state folder 0750 $user" equal state "$(mode_owner /var/lib/winzorvelapi)" "750 $user $user"
check "dpkg --verify finds the files as packed" dpkg --verify "$package"
check "unit ZorvelService runs the program as $user, hardened" has_lines "$unit" \
    "Description=Serviço de End Points (API porta 8082) do ERP ZORVEL" "User=$user" "Group=$user" \
    "ExecCondition=$program --check-credentials" "ExecStart=$program" 'ExecReload=/bin/kill -HUP $MAINPID' \
    "Restart=on-failure" "NoNewPrivileges=yes" "ProtectSystem=strict" "ProtectHome=yes" "PrivateTmp=yes" \
    "ReadWritePaths=-/var/lib/winzorvelapi" "WantedBy=multi-user.target"
verified=0
systemd-analyze verify "$unit" >"$work/verify" 2>&1 || verified=$?
check "systemd-analyze verify accepts the unit, without a remark" \
    said_on_failure "$work/verify" bash -c "[ $verified -eq 0 ] && ! [ -s '$work/verify' ]"
check "unit enabled" equal wants "$(readlink "$wants")" "$unit"

# ---- The settings as installed: no credentials, so no start ---------------------------------------------
# Runs a command as the unit runs the program: its user and group, no new privileges (exec: a background
# call's process is the command's own).
as_service() { exec setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs -- "$@"; }
(as_service "$program" --help) >"$work/help" 2>&1
check "the program finds its settings through the link" \
    has_lines "$work/help" "Settings file: /usr/lib/winzorvelapi/WinZorvelAPI.ini, section [DEFAULT]:"
condition() { # condition PROGRAM USER EXPECTED_EXIT EXPECTED_TEXT: the unit's start condition, as USER
    local code=0
    setpriv --reuid="$2" --regid="$(id -gn "$2")" --init-groups -- "$1" --check-credentials \
        >"$work/cond" 2>&1 || code=$?
    said_on_failure "$work/cond" bash -c "[ $code -eq $3 ] && grep -qF -- '$4' '$work/cond'"
}
check "fresh settings: the start condition fails, naming the empty credentials" \
    condition "$program" "$user" 1 "ApiUser or ApiPassword is empty in /usr/lib/winzorvelapi/WinZorvelAPI.ini"
check "another user cannot read the settings" condition "$program" nobody 1 "Cannot read the settings file"

# ---- Credentials and an SQLite database: the service answers ---------------------------------------------
"$root/demo/build-demo-db.sh" "$work/zorvel-demo.db" >/dev/null || setup_failed "demo database"
install -o "$user" -g "$user" -m 0640 "$work/zorvel-demo.db" /var/lib/winzorvelapi/zorvel-demo.db
password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | cut -c1-20)"
set_credentials() { # set_credentials FILE: credentials and the SQLite database into the sample's lines
    sed -e 's/^ApiUser=\r\?$/ApiUser=pkgtest/' -e "s/^ApiPassword=\(\r\?\)\$/ApiPassword=$password\1/" \
        -e 's/^Driver=MSSQL/Driver=SQLite/' \
        -e 's|^DataBase=VALDORIM|DataBase=/var/lib/winzorvelapi/zorvel-demo.db|' "$1" >"$work/edited"
    # Written in place, as an editor does: the file keeps its owner and mode.
    cat "$work/edited" >"$1"
}
set_credentials "$settings"
check "settings with credentials: the start condition passes" \
    condition "$program" "$user" 0 "ApiUser and ApiPassword are set in /usr/lib/winzorvelapi/WinZorvelAPI.ini"

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
# Starts the installed program as the unit does (its user, no new privileges), bounded to 2 minutes;
# retried while another test's server holds the port. True once it listens.
start_service() {
    local attempt waited
    for attempt in 1 2 3; do
        waited=0
        while port_taken && [ "$waited" -lt 120 ]; do
            sleep 1
            waited=$((waited + 1))
        done
        [ "$waited" -lt 120 ] || echo "    port $port held by another program for 120 s"
        (as_service "$program") 2>"$work/server.err" &
        server=$!
        # Stopped after 2 minutes at most; the watch ends by itself within a second of the program.
        { timeout 120 tail --pid="$server" -f /dev/null || kill -TERM "$server"; } 2>/dev/null &
        for ((waited = 0; waited < 100; waited++)); do
            grep -q "listening on 0.0.0.0:$port" "$work/server.err" && return 0
            kill -0 "$server" 2>/dev/null || break
            sleep 0.1
        done
        kill -TERM "$server" 2>/dev/null
        wait "$server" 2>/dev/null
        server=""
        grep -q "$port" "$work/server.err" || break # failed for another reason than the port
    done
    sed 's/^/    stderr: /' "$work/server.err"
    return 1
}
http() { curl -s -o "$work/body" -w '%{http_code}' --max-time 10 "$@"; }
url="http://127.0.0.1:$port"
if check "the installed program starts as $user" start_service; then
    check "GET /ping answers pong with the installed credentials" \
        bash -c "[ \"\$(curl -s --max-time 10 -u 'pkgtest:$password' $url/ping)\" = pong ]"
    check "GET /ping without credentials is refused" equal status "$(http "$url/ping")" 401
    check "a list is read from the database in /var/lib/winzorvelapi" \
        equal status "$(http -u "pkgtest:$password" "$url/bancos?NomeBanco=ITA*")" 200
    check "... a JSON array of rows" grep -q '^\[{"' "$work/body"
    check "a delete writes to it" \
        equal status "$(http -u "pkgtest:$password" -X DELETE "$url/categeqp/40")" 200
    kill -TERM "$server"
    code=0
    wait "$server" || code=$?
    server=""
    check "SIGTERM stops it cleanly" said_on_failure "$work/server.err" equal "exit code" "$code" 0
    check "its log names the settings file" \
        grep -q "settings /usr/lib/winzorvelapi/WinZorvelAPI.ini" "$work/server.err"
    check "... and never the password" bash -c "! grep -qF -- '$password' '$work/server.err'"
fi

# ---- HTTPS as the sample settings describe it: an encrypted key and its certificate in /etc/winzorvelapi ----
https_port=8443
key_password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | cut -c1-20)"
openssl req -x509 -newkey rsa:2048 -days 2 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 \
    -passout "pass:$key_password" -keyout "$work/api.key" -out "$work/api.pem" >/dev/null 2>&1 ||
    setup_failed "openssl req (a test certificate)"
install -o root -g "$user" -m 0640 "$work/api.key" "$work/api.pem" /etc/winzorvelapi/
# The administrator's edit: the sample's commented HTTPS lines taken in, with the key's password.
sed -e 's/^;     \(HttpsPort=\)8443/\1'"$https_port"'/' -e 's/^;     \(CertificateFile=\)/\1/' \
    -e 's/^;     \(PrivateKeyFile=\)/\1/' -e "s/^;     \(CertificatePassword=\)\$/\1$key_password/" \
    "$settings" >"$work/edited" && cat "$work/edited" >"$settings"
check "the sample's HTTPS lines, filled in" grep -q "^CertificatePassword=$key_password\$" "$settings"
if check "the installed program starts with HTTPS as $user" start_service; then
    check "... and says so" grep -q "listening on 0.0.0.0:$port and \[::\]:$port, and on 0.0.0.0:$https_port and \[::\]:$https_port (HTTPS" "$work/server.err"
    check "GET /ping answers pong over HTTPS, the certificate verified" bash -c "[ \"\$(curl -s --max-time 10 \
        --cacert '$work/api.pem' -u 'pkgtest:$password' https://127.0.0.1:$https_port/ping)\" = pong ]"
    check "... and still over HTTP" \
        bash -c "[ \"\$(curl -s --max-time 10 -u 'pkgtest:$password' $url/ping)\" = pong ]"
    check "a list over HTTPS" equal status \
        "$(http --cacert "$work/api.pem" -u "pkgtest:$password" "https://127.0.0.1:$https_port/bancos")" 200
    kill -TERM "$server"
    code=0
    wait "$server" || code=$?
    server=""
    check "SIGTERM stops it cleanly" said_on_failure "$work/server.err" equal "exit code" "$code" 0
    check "its log never holds the key's password" bash -c "! grep -qF -- '$key_password' '$work/server.err'"
fi

# ---- Upgrade: a newer version keeps the edited settings --------------------------------------------------
edited="$(sha256sum "$settings")"
dpkg-deb -R "$deb" "$work/newer"
sed -i "s/^Version: .*/Version: $version+1/" "$work/newer/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/newer" "$work/newer.deb" >/dev/null
# Another program holds dpkg's lock for a few seconds as the upgrade begins: the upgrade waits for it.
exec {holder}< <(python3 -c 'import fcntl, time
lock = open("/var/lib/dpkg/lock-frontend", "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(3)')
read -r -t 30 held <&"$holder" || held=""
# No terminal: a conffile question would fail the upgrade.
dpkg_waiting -i "$work/newer.deb" </dev/null >"$work/upgrade.log" 2>&1
exec {holder}<&-
check "dpkg -i of a newer version upgrades, once another program's lock is free" \
    said_on_failure "$work/upgrade.log" bash -c "[ '$held' = held ] && grep -q 'waiting for it' '$work/upgrade.log'"
check "... to the newer version" said_on_failure "$work/upgrade.log" \
    equal version "$(dpkg-query -W -f='${Version} ${db:Status-Abbrev}' "$package")" "$version+1 ii "
check "the upgrade keeps the edited settings" equal settings "$(sha256sum "$settings")" "$edited"
check "... with their owner and mode" equal settings "$(mode_owner "$settings")" "640 root $user"
check "... and no .dpkg-dist or .dpkg-new beside them" \
    equal files "$(LC_ALL=C ls /etc/winzorvelapi | tr '\n' ' ')" "WinZorvelAPI.ini api.key api.pem "
check "the upgrade keeps the database" test -f /var/lib/winzorvelapi/zorvel-demo.db
check "... and the unit enabled" equal wants "$(readlink "$wants")" "$unit"

# ---- Removal, then purge ---------------------------------------------------------------------------------
dpkg_waiting -r "$package" >"$work/remove.log" 2>&1
check "dpkg -r removes the program, the link and the unit" absent "$program" /usr/lib/winzorvelapi "$unit"
check "... keeps the settings" test -f "$settings"
user_exists() { getent passwd "$user" >/dev/null; }
check "... and the user until a purge" user_exists
check "... and dpkg knows it removed" equal status "$(installed_status)" rc
dpkg_waiting --purge "$package" >"$work/purge.log" 2>&1
check "dpkg --purge removes the user and its group" said_on_failure "$work/purge.log" \
    bash -c "! getent passwd $user && ! getent group $user >/dev/null"
check "... the settings, the certificate, the state and the unit's enablement" absent /etc/winzorvelapi /var/lib/winzorvelapi \
    "$wants" /etc/systemd/system/ZorvelService.service
check "... and dpkg forgets the package" equal status "$(installed_status)" ""
check "nothing is left that was not there before" equal traces "$(traces)" "$before"

# ---- The Windows zip, when the cross-built program is there ------------------------------------------------
exe="$root/build-win/WinZorvelAPI.exe"
if [ -f "$exe" ]; then
    zip="$("$root/packaging/windows/build-zip.sh" "$exe" "$version" "$work/dist")" ||
        setup_failed "packaging/windows/build-zip.sh"
    check "zip named after the version" equal name "$(basename "$zip")" "WinZorvelAPI-$version-win64.zip"
    check "zip holds the program, the sample settings and the install text" \
        equal entries "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" \
        "INSTALL.txt WinZorvelAPI.exe WinZorvelAPI.sample.ini "
    mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$zip")
    check "zipped program is the built one" cmp "$exe" "$work/zip/WinZorvelAPI.exe"
    crlf() { ! grep -qv $'\r$' "$1"; }
    check "texts have Windows line ends" crlf "$work/zip/INSTALL.txt"
    check "... the sample settings too" crlf "$work/zip/WinZorvelAPI.sample.ini"
    check "install text names the version" grep -q "WinZorvelAPI $version for Windows" "$work/zip/INSTALL.txt"
    # The sample as the program reads it (the same rules on both systems): empty credentials, and once
    # they are filled in, usable ones.
    mkdir "$work/sample"
    cp "$build/WinZorvelAPI" "$work/sample/"
    cp "$work/zip/WinZorvelAPI.sample.ini" "$work/sample/WinZorvelAPI.ini"
    check "the sample's credentials are empty" \
        condition "$work/sample/WinZorvelAPI" root 1 "ApiUser or ApiPassword is empty"
    set_credentials "$work/sample/WinZorvelAPI.ini"
    check "... and usable once filled in" condition "$work/sample/WinZorvelAPI" root 0 "are set in"
else
    echo "SKIP Windows zip: no $exe (tests/wine/run.sh builds it)"
fi
finish
