#!/usr/bin/env bash
# Cross-builds OpenSSL for the Windows build, once, into the folder it looks in (default
# /usr/local/lib/zorvel/openssl-mingw64-3.0.20, or the folder given as $1): static libssl and libcrypto,
# their headers, and a stamp naming the source and the configure line.
#
# The source is Debian's own package, pinned in cmake/openssl-mingw.cmake: apt-get fetches it from a
# deb-src entry for the same archive as the system's packages (added when missing, which needs root) and
# checks it against the archive's signed index; this script checks the three files against their pinned
# SHA-256 before dpkg-source unpacks them with Debian's patches. The build runs under nice, with at most
# two jobs, and takes a while; nothing is done when the folder already holds the pinned build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pins="$root/cmake/openssl-mingw.cmake"
pin() { sed -n "s/^set($1 \([^ )]*\)).*/\1/p" "$pins"; }

dest="${1:-/usr/local/lib/zorvel/openssl-mingw64-3.0.20}"
if cmake -DZORVEL_OPENSSL_DIR="$dest" -P "$pins" >/dev/null 2>&1; then exit 0; fi

version="$(pin ZORVEL_OPENSSL_DEBIAN_VERSION)"
upstream="$(pin ZORVEL_OPENSSL_VERSION)"
configure="$(sed -n 's/^set(ZORVEL_OPENSSL_CONFIGURE "\(.*\)")$/\1/p' "$pins")"
stamp="$(cmake -DZORVEL_OPENSSL_PRINT_STAMP=ON -P "$pins" 2>&1)"
for tool in x86_64-w64-mingw32-gcc dpkg-source make perl; do
    command -v "$tool" >/dev/null || { echo "fetch-openssl: $tool missing" >&2; exit 1; }
done

# The source package's index: a deb-src twin of the system's own Debian entries.
if ! apt-cache showsrc openssl 2>/dev/null | grep -qx "Version: $version"; then
    list=/etc/apt/sources.list.d/zorvel-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        list=/etc/apt/sources.list.d/zorvel-deb-src.list
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$list"
    else
        echo "fetch-openssl: no Debian entry in the apt sources to pair a deb-src entry with" >&2
        exit 1
    fi
    apt-get update -qq
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
(cd "$work" && apt-get source --download-only -qq "openssl=$version" 2>&1 | grep -v 'unsandboxed' >&2 || true)
check() { # check FILE PIN: the file's SHA-256 must be the pinned one
    local digest
    [ -f "$work/$1" ] || { echo "fetch-openssl: $1 was not downloaded" >&2; exit 1; }
    digest="$(sha256sum "$work/$1" | cut -d' ' -f1)"
    if [ "$digest" != "$(pin "$2")" ]; then
        echo "fetch-openssl: unexpected SHA-256 $digest for $1" >&2
        exit 1
    fi
}
check "openssl_$version.dsc" ZORVEL_OPENSSL_DSC_SHA256
check "openssl_$upstream.orig.tar.gz" ZORVEL_OPENSSL_ORIG_SHA256
check "openssl_$version.debian.tar.xz" ZORVEL_OPENSSL_DEBIAN_SHA256
# dpkg-source checks the files against the .dsc; it cannot check the .dsc's signature without the
# maintainers' keys, which the pinned digest above stands in for.
(cd "$work" && dpkg-source -q -x "openssl_$version.dsc" src >"$work/unpack.log" 2>&1) || {
    cat "$work/unpack.log" >&2
    exit 1
}

jobs=$(($(nproc) < 2 ? $(nproc) : 2))
echo "fetch-openssl: building OpenSSL $version for Windows (a few minutes)" >&2
# shellcheck disable=SC2086 # the configure line is a list of words
(cd "$work/src" && nice -n 10 ./Configure $configure >"$work/configure.log" 2>&1 &&
    nice -n 10 make -j"$jobs" build_libs >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log" "$work/configure.log" 2>/dev/null >&2
    echo "fetch-openssl: the build failed" >&2
    exit 1
}

stage="$work/stage"
mkdir -p "$stage/include" "$stage/lib"
cp -r "$work/src/include/openssl" "$stage/include/"
cp "$work/src/libssl.a" "$work/src/libcrypto.a" "$stage/lib/"
cp "$work/src/LICENSE.txt" "$stage/"
echo "$stamp" >"$stage/zorvel-openssl.stamp"
cmake -DZORVEL_OPENSSL_DIR="$stage" -P "$pins"
# Moved into place whole, so an interrupted run never leaves a folder that looks finished.
mkdir -p "$(dirname "$dest")"
rm -rf "$dest.new" "$dest"
cp -r "$stage" "$dest.new"
mv "$dest.new" "$dest"
echo "OpenSSL $version for Windows in $dest"
