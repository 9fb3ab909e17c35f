#!/usr/bin/env bash
# Builds the Windows package from the cross-built program:
#     packaging/windows/build-zip.sh PROGRAM VERSION OUTPUT_FOLDER
# and writes OUTPUT_FOLDER/WinZorvelAPI-<VERSION>-win64.zip holding WinZorvelAPI.exe, the commented
# WinZorvelAPI.sample.ini and INSTALL.txt, side by side (no folder inside). The sample is not named
# WinZorvelAPI.ini so that unpacking a new version over an installed one never replaces the live
# settings. Texts get Windows line ends. Called by the Windows build's "zip" target
# (ninja -C build-win zip), which scripts/package.sh runs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ $# -ne 3 ]; then
    echo "usage: $0 PROGRAM VERSION OUTPUT_FOLDER" >&2
    exit 2
fi
program="$1" version="$2" out="$3"
umask 022
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/WinZorvelAPI.exe"
sed 's/$/\r/' "$here/WinZorvelAPI.sample.ini" >"$work/WinZorvelAPI.sample.ini"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$here/INSTALL.txt" >"$work/INSTALL.txt"

mkdir -p "$out"
zip="$(cd "$out" && pwd)/WinZorvelAPI-$version-win64.zip"
rm -f "$zip"
stamp="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')"
(cd "$work" && cmake -E tar cf "$zip" --format=zip --mtime="$stamp" \
    WinZorvelAPI.exe WinZorvelAPI.sample.ini INSTALL.txt)
echo "$zip"
