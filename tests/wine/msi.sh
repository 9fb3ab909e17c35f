#!/usr/bin/env bash
# The Windows installer under Wine's msiexec: cross-builds WinZorvelAPI.exe (into build-win/, or the folder
# given as $1), builds two installers of it with packaging/windows/build-msi.sh (the project version and
# the next patch version), and in a fresh prefix checks a silent install (the program in Program Files, the
# service registered, running and answering on loopback), a settings file edited after the install that
# survives the upgrade to the newer installer and the removal, the refusal of a downgrade, and a removal
# that takes the program and the service away. Prints one PASS/FAIL line per check and a closing count;
# exits 1 when any check failed.
#
# Wine's quirks are those of tests/wine/run.sh (see its head): the prefix is complete before a persistent
# wineserver starts, the first command of the session writes to files since services.exe keeps its output,
# and states are read with svcctl and the port probed rather than trusted from "net start".
#
# Measured with Wine 8.0: msiexec honours the ServiceInstall and ServiceControl tables (InstallServices,
# StartServices, StopServices, DeleteServices), the Registry table, MajorUpgrade's Upgrade table with
# RemoveExistingProducts, and the Permanent and NeverOverwrite attributes of a component (without them the
# upgrade and the removal lose the edited settings), so the installer needs no custom action. Two
# differences from Windows Installer: the service's command is written without quotes, and ServiceControl's
# Wait is ignored (see Removal below).
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-win}"
port=8082

stage=msi
. "$root/tests/wine/common.sh"

# ---- The executable, the two installers and the test's client ------------------------------------------
needs x86_64-w64-mingw32-g++-posix wine wineserver wixl msibuild curl iconv
cross_build

new_work
said="$work/msiexec.err" said_as=msiexec
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The project version, as the Windows build was configured with it, and the next patch version.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
newer="${version%.*}.$((${version##*.} + 1))"
for v in "$version" "$newer"; do
    "$root/packaging/windows/build-msi.sh" "$build/WinZorvelAPI.exe" "$v" "$work/msi" >/dev/null 2>"$work/build-msi.err" ||
        { cat "$work/build-msi.err"; setup_failed "build-msi.sh $v"; }
done

build_svcctl

# ---- A fresh prefix --------------------------------------------------------------------------------------
new_prefix

mkdir -p "$WINEPREFIX/drive_c/packages"
cp "$work/msi/WinZorvelAPI-$version-win64.msi" "$WINEPREFIX/drive_c/packages/old.msi"
cp "$work/msi/WinZorvelAPI-$newer-win64.msi" "$WINEPREFIX/drive_c/packages/new.msi"
folder="$WINEPREFIX/drive_c/Program Files/Zorvel API"
settings_file="$folder/WinZorvelAPI.ini"

msiexec() { # msiexec ARGS...: Wine's msiexec, silent; returns its exit code
    timeout 180 wine msiexec "$@" /qn >/dev/null 2>"$work/msiexec.err"
}
service_registered() { timeout 30 wine sc query ZorvelService >/dev/null 2>&1; }
# The versions of Zorvel API that Windows lists as installed, one a line.
installed_versions() {
    timeout 30 wine reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' "$work/uninstall.reg" /y \
        >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$work/uninstall.reg" | tr -d '\r' |
        awk -F'"' '/^\[/ { name = "" } /^"DisplayName"=/ { name = $4 } /^"DisplayVersion"=/ { v = $4 }
                   /^$/ { if (name == "Zorvel API") print v; name = "" } END { if (name == "Zorvel API") print v }'
}

# ---- Install -------------------------------------------------------------------------------------------
check "msiexec /i /qn installs the older version" eval 'msiexec /i "C:\\packages\\old.msi"'
check "the program, its settings from the sample and the sample in Program Files\\Zorvel API" eval \
    'cmp -s "$build/WinZorvelAPI.exe" "$folder/WinZorvelAPI.exe" &&
     cmp -s <(sed "s/\$/\r/" "$root/packaging/windows/WinZorvelAPI.sample.ini") "$settings_file" &&
     cmp -s "$settings_file" "$folder/WinZorvelAPI.sample.ini"'
# Windows Installer quotes the command of a service it installs; Wine 8.0's msiexec writes it bare (measured),
# which Wine's service manager starts all the same. Either way it is the installed program.
registration_ok() {
    timeout 30 wine "$work/svcctl.exe" config ZorvelService | tr -d '\r' | sed 's/^command="\(.*\)"$/command=\1/' \
        >"$work/config" &&
        diff -u - "$work/config" <<'EOF'
type=16
start=2
error_control=1
command=C:\Program Files\Zorvel API\WinZorvelAPI.exe
account=LocalSystem
display_name=ZorvelAPIService
EOF
}
check "registered as /install does, but started with Windows: own process, the installed program, local system" registration_ok
registry_ok() {
    timeout 30 wine reg export 'HKLM\SYSTEM\CurrentControlSet\Services\ZorvelService' "$work/service.reg" /y \
        >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$work/service.reg" | tr -d '\r' >"$work/service.txt"
    local description='"Serviço de End Points (API porta 8082) do ERP ZORVEL"'
    grep -qx "\"Name\"=$description" "$work/service.txt" && grep -qx "\"Description\"=$description" "$work/service.txt"
}
check "Name and Description hold the description text" registry_ok
# The sample's settings hold no API credentials: every request is refused, but the service serves.
check "the service is RUNNING and answers on port $port: 401 with the sample's empty credentials" eval \
    'wait_until 10 answers && is_state RUNNING && get /ping && status_is 401'
check "Windows lists version $version as installed" eval '[ "$(installed_versions)" = "$version" ]'

# The administrator fills the settings in and restarts the service.
user="msi-test"
password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
printf '[DEFAULT]\r\nApiUser=%s\r\nApiPassword=%s\r\nServer=127.0.0.1,9\r\n' "$user" "$password" >"$settings_file"
cp "$settings_file" "$work/edited.ini"
check "the edited settings count after a restart: GET /ping answers pong" eval \
    'timeout 30 wine net stop ZorvelService >/dev/null 2>&1 && is_state STOPPED &&
     timeout 30 wine net start ZorvelService >/dev/null 2>&1 && wait_until 5 answers && is_state RUNNING &&
     get /ping -u "$user:$password" && status_is 200 && body_is pong'

# ---- Upgrade -------------------------------------------------------------------------------------------
check "msiexec /i of the newer version upgrades" eval 'msiexec /i "C:\\packages\\new.msi"'
check "the upgrade keeps the edited settings file" cmp -s "$work/edited.ini" "$settings_file"
check "after the upgrade the service runs again on the kept settings" eval \
    'wait_until 10 answers && is_state RUNNING && get /ping -u "$user:$password" && status_is 200 && body_is pong'
check "only version $newer is listed as installed" eval '[ "$(installed_versions)" = "$newer" ]'
check "the older installer is refused once the newer is installed" eval \
    'not msiexec /i "C:\\packages\\old.msi" && [ "$(installed_versions)" = "$newer" ] && is_state RUNNING'

# ---- Removal -------------------------------------------------------------------------------------------
# Wine's msiexec ignores ServiceControl's Wait (measured, Wine 8.0): StopServices sends the stop and goes
# on at once, and RemoveFiles then finds the program still mapped by the service's ending process about one
# time in three; it logs "failed to delete ... (5)", leaves the file and still exits 0. Windows Installer
# waits for the stop (up to 30 s) before it goes on. So the removal with the service running checks what
# happens to the service, and the program's removal is checked once the service's process has ended.
service_process() { # the service's process of this prefix is still there
    local pid
    for pid in $(pgrep -f 'Zorvel API.WinZorvelAPI\.exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}
removed_ok() { # the program and the sample gone, the edited settings file left
    [ ! -e "$folder/WinZorvelAPI.exe" ] && [ ! -e "$folder/WinZorvelAPI.sample.ini" ] &&
        cmp -s "$work/edited.ini" "$settings_file" && return 0
    echo "    left in the folder: $(cd "$folder" 2>/dev/null && ls | tr '\n' ' ')"
    return 1
}
check "msiexec /x /qn removes it, the service running" eval 'msiexec /x "C:\\packages\\new.msi"'
check "the service is stopped and gone, the port closed" eval 'not service_registered && not answers'
check "the sample is gone, the edited settings file stays" eval \
    '[ ! -e "$folder/WinZorvelAPI.sample.ini" ] && cmp -s "$work/edited.ini" "$settings_file"'
check "nothing is listed as installed" eval '[ -z "$(installed_versions)" ]'

# A new install over the kept settings uses them at once.
check "installed again, the service starts on the kept settings" eval \
    'msiexec /i "C:\\packages\\new.msi" && cmp -s "$work/edited.ini" "$settings_file" &&
     wait_until 10 answers && get /ping -u "$user:$password" && status_is 200 && body_is pong'
check "msiexec /x once the service's process has ended: the program is gone, the settings file stays" eval \
    'service_process && timeout 30 wine net stop ZorvelService >/dev/null 2>&1 && wait_until 10 not service_process &&
     msiexec /x "C:\\packages\\new.msi" && removed_ok && not service_registered'

finish
