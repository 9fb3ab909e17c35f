#!/usr/bin/env bash
# Builds the Debian package of the service from a built program:
#     packaging/linux/build-deb.sh PROGRAM VERSION OUTPUT_FOLDER
# and writes OUTPUT_FOLDER/winzorvelapi_<VERSION>_<architecture>.deb. Called by the build's "deb" target
# (ninja -C build deb), which scripts/package.sh runs.
#
# What it installs:
#   /usr/lib/winzorvelapi/WinZorvelAPI        the program (stripped)
#   /usr/lib/winzorvelapi/WinZorvelAPI.ini    a link to the settings file: the program finds its settings
#                                             beside its own real path, and /proc/self/exe names the file
#                                             itself, so the program is a file there and the settings a link
#   /etc/winzorvelapi/WinZorvelAPI.ini        the settings, a conffile (an upgrade keeps local changes),
#                                             empty credentials; postinst gives it root:winzorvelapi 0640
#   /lib/systemd/system/ZorvelService.service the hardened unit (service.unit), run as the system user
#                                             winzorvelapi
#   /usr/share/doc/winzorvelapi/README.md     the project's README
# The maintainer scripts (postinst, prerm, postrm) create and remove the user, /var/lib/winzorvelapi and
# the unit's enablement. Depends are computed by dpkg-shlibdeps from the libraries the program links.
# The unit's name and description, in the unit and the maintainer scripts (@SERVICE_NAME@,
# @SERVICE_DESCRIPTION@), are the program's own constants (packaging/service-texts.sh), so the packaged
# unit is the one the program's /install writes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ $# -ne 3 ]; then
    echo "usage: $0 PROGRAM VERSION OUTPUT_FOLDER" >&2
    exit 2
fi
program="$1" version="$2" out="$3"
package=winzorvelapi
arch="$(dpkg --print-architecture)"
umask 022

# The archive's times: the commit's, so two builds of one commit give the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
    export SOURCE_DATE_EPOCH
fi

. "$here/../service-texts.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for file in service.unit postinst prerm postrm; do
    fill_in "$here/$file" "$work/$file"
done
stage="$work/debian/$package"
lib="$stage/usr/lib/$package"

install -d "$lib" "$stage/etc/$package" "$stage/lib/systemd/system" "$stage/usr/share/doc/$package" \
    "$stage/DEBIAN"
install -m 0755 "$program" "$lib/WinZorvelAPI"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$lib/WinZorvelAPI"
ln -s "/etc/$package/WinZorvelAPI.ini" "$lib/WinZorvelAPI.ini"
# 0640 from the start: the file never exists readable by all, even before postinst sets its group.
install -m 0640 "$here/WinZorvelAPI.ini" "$stage/etc/$package/WinZorvelAPI.ini"
install -m 0644 "$work/service.unit" "$stage/lib/systemd/system/$service_name.service"
install -m 0644 "$root/README.md" "$stage/usr/share/doc/$package/README.md"
install -m 0755 "$work/postinst" "$work/prerm" "$work/postrm" "$stage/DEBIAN/"
echo "/etc/$package/WinZorvelAPI.ini" >"$stage/DEBIAN/conffiles"

# dpkg-shlibdeps reads a source package's control file; a minimal one is enough.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
shlibs="$(cd "$work" && dpkg-shlibdeps -O "debian/$package/usr/lib/$package/WinZorvelAPI")"
shlibs="${shlibs#shlibs:Depends=}"
[ -n "$shlibs" ] || { echo "build-deb: dpkg-shlibdeps found no dependency" >&2; exit 1; }

installed_size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: ${ZORVEL_MAINTAINER:-WinZorvelAPI team <winzorvelapi@localhost>}
Installed-Size: $installed_size
Depends: $shlibs, adduser
Recommends: tdsodbc
Section: net
Priority: optional
Description: REST/JSON API over an ERP's SQL Server database
 WinZorvelAPI publishes part of the ZORVEL ERP's SQL Server database over HTTP
 on port 8082: six list sources with query-string filters, delete by key, HTTP
 Basic authentication, CORS and a health probe (GET /ping). It can also serve
 an embedded SQLite database file.
 .
 Runs as the systemd service $service_name under the system user
 winzorvelapi; settings in /etc/winzorvelapi/WinZorvelAPI.ini. The service is
 enabled on installation and starts once ApiUser and ApiPassword are set.
 tdsodbc (FreeTDS) is the SQL Server driver.
CONTROL
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
    >"$stage/DEBIAN/md5sums"

# dpkg-deb packs the files' own times.
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
deb="$out/${package}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
