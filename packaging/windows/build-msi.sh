#!/usr/bin/env bash
# Builds the Windows installer from the cross-built program:
#     packaging/windows/build-msi.sh PROGRAM VERSION OUTPUT_FOLDER
# and writes OUTPUT_FOLDER/WinZorvelAPI-<VERSION>-win64.msi (WinZorvelAPI.wxs says what it installs).
# VERSION is the project version (major.minor.patch, each part a number, as an MSI's version must be).
# Needs wixl and msibuild (Debian's wixl and msitools, which scripts/install-deps.sh --windows installs).
# Called by the Windows build's "msi" target (ninja -C build-win msi), which scripts/package.sh runs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 3 ]; then
    echo "usage: $0 PROGRAM VERSION OUTPUT_FOLDER" >&2
    exit 2
fi
program="$1" version="$2" out="$3"
if ! [[ "$version" =~ ^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,5}$ ]]; then
    echo "$0: the version must be major.minor.patch (major and minor at most 255): $version" >&2
    exit 2
fi
for tool in wixl msibuild; do
    command -v "$tool" >/dev/null || { echo "$0: $tool missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
done
umask 022

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/WinZorvelAPI.exe"
sed 's/$/\r/' "$here/WinZorvelAPI.sample.ini" >"$work/WinZorvelAPI.sample.ini"

mkdir -p "$out"
msi="$(cd "$out" && pwd)/WinZorvelAPI-$version-win64.msi"
rm -f "$msi"
# The installer's source with the service's name, display name and description filled in: the program's own
# constants, so the installer registers the service as WinZorvelAPI.exe /install does. (wixl's -D cannot
# carry them: it refuses a value that is not ASCII.)
. "$here/../service-texts.sh"
for text in "$service_name" "$service_display_name" "$service_description"; do
    if [[ "$text" == *[\<\>\&]* ]]; then
        echo "$0: a service text holds a character XML would need escaped: $text" >&2
        exit 1
    fi
done
fill_in "$here/WinZorvelAPI.wxs" "$work/WinZorvelAPI.wxs"
# wixl takes the files' sources relative to the folder it runs in.
(cd "$work" && wixl --arch x64 -D Version="$version" -o package.msi WinZorvelAPI.wxs)
# The settings file's component: 64-bit (256), permanent (16: a removal leaves it) and never overwritten
# (128: an upgrade keeps the file there). wixl writes only the first of these attributes.
msibuild "$work/package.msi" -q "UPDATE Component SET Attributes = 400 WHERE Component = 'Settings'"
mv "$work/package.msi" "$msi"
echo "$msi"
