#!/usr/bin/env bash
# Puts SQLite's official amalgamation (sqlite3.c, sqlite3.h) where the Windows build looks for it
# (default /usr/local/src/sqlite-amalgamation-3520000, or the folder given as $1).
#
# The source comes from the npm package pinned in cmake/sqlite-amalgamation.cmake, which bundles SQLite's
# unmodified autoconf tarball: npm checks the package's integrity, this script the tarball's SHA3-256, and
# the files are checked against their pinned SHA-256 before they are moved into place. Nothing is built or
# run from the download. Does nothing when the folder already holds the right files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pins="$root/cmake/sqlite-amalgamation.cmake"
pin() { sed -n "s/^set($1 \([^ )]*\)).*/\1/p" "$pins"; }

dest="${1:-/usr/local/src/sqlite-amalgamation-3520000}"
if cmake -DZORVEL_SQLITE_DIR="$dest" -P "$pins" >/dev/null 2>&1; then exit 0; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$(pin ZORVEL_SQLITE_NPM_PACKAGE)" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work" "package/$(pin ZORVEL_SQLITE_NPM_TARBALL)"
tarball="$work/package/$(pin ZORVEL_SQLITE_NPM_TARBALL)"
digest="$(openssl dgst -sha3-256 -r "$tarball" | cut -d' ' -f1)"
if [ "$digest" != "$(pin ZORVEL_SQLITE_TARBALL_SHA3_256)" ]; then
    echo "fetch-sqlite: unexpected SHA3-256 $digest for $(basename "$tarball")" >&2
    exit 1
fi
mkdir -p "$work/src"
tar -xzf "$tarball" -C "$work/src" --strip-components=1 --wildcards '*/sqlite3.c' '*/sqlite3.h'
cmake -DZORVEL_SQLITE_DIR="$work/src" -P "$pins"
mkdir -p "$dest"
cp "$work/src/sqlite3.c" "$work/src/sqlite3.h" "$dest/"
echo "SQLite $(pin ZORVEL_SQLITE_VERSION) amalgamation in $dest"
