#!/usr/bin/env bash
# Cross-builds OpenSSL for the Windows build, once, into the folder it looks in (default
# /usr/local/lib/zorvel/openssl-mingw64-3.0.20, or the folder given as $1): static libssl and libcrypto,
# their headers, and a stamp naming the source and the configure line.
#
# The source is Debian's own package, pinned in cmake/openssl-mingw.cmake, fetched, checked against its
# pinned SHA-256 and unpacked with Debian's patches by scripts/debian-source.sh. The build runs under nice,
# with at most two jobs, and takes a while; nothing is done when the folder already holds the pinned build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pins="$root/cmake/openssl-mingw.cmake"
me=fetch-openssl
. "$root/scripts/debian-source.sh"

dest="${1:-/usr/local/lib/zorvel/openssl-mingw64-3.0.20}"
if cmake -DZORVEL_OPENSSL_DIR="$dest" -P "$pins" >/dev/null 2>&1; then exit 0; fi

version="$(pin ZORVEL_OPENSSL_DEBIAN_VERSION)"
upstream="$(pin ZORVEL_OPENSSL_VERSION)"
configure="$(sed -n 's/^set(ZORVEL_OPENSSL_CONFIGURE "\(.*\)")$/\1/p' "$pins")"
stamp="$(cmake -DZORVEL_OPENSSL_PRINT_STAMP=ON -P "$pins" 2>&1)"
for tool in x86_64-w64-mingw32-gcc dpkg-source make perl; do
    command -v "$tool" >/dev/null || { echo "$me: $tool missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
debian_source_unpack "$work" openssl "$version" \
    "openssl_$version.dsc=ZORVEL_OPENSSL_DSC_SHA256" \
    "openssl_$upstream.orig.tar.gz=ZORVEL_OPENSSL_ORIG_SHA256" \
    "openssl_$version.debian.tar.xz=ZORVEL_OPENSSL_DEBIAN_SHA256"

echo "$me: building OpenSSL $version for Windows (a few minutes)" >&2
# shellcheck disable=SC2086 # the configure line is a list of words
(cd "$work/openssl" && nice -n 10 ./Configure $configure >"$work/configure.log" 2>&1 &&
    nice -n 10 make -j"$(build_jobs)" build_libs >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log" "$work/configure.log" 2>/dev/null >&2
    echo "$me: the build failed" >&2
    exit 1
}

stage="$work/stage"
mkdir -p "$stage/include" "$stage/lib"
cp -r "$work/openssl/include/openssl" "$stage/include/"
cp "$work/openssl/libssl.a" "$work/openssl/libcrypto.a" "$stage/lib/"
cp "$work/openssl/LICENSE.txt" "$stage/"
echo "$stamp" >"$stage/zorvel-openssl.stamp"
cmake -DZORVEL_OPENSSL_DIR="$stage" -P "$pins"
install_folder "$stage" "$dest"
echo "OpenSSL $version for Windows in $dest"
