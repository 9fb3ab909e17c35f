#!/usr/bin/env bash
# Cross-builds zstd and libdeflate for the Windows build, once, into the folder it looks in (default: the
# ZORVEL_COMPRESSORS_DIR of cmake/compressors-mingw.cmake, or the folder given as $1): the static libraries,
# their public headers, their licences and a stamp naming the sources and the make lines.
#
# The sources are Debian's own packages, pinned in cmake/compressors-mingw.cmake, fetched, checked against
# their pinned SHA-256 and unpacked with Debian's patches by scripts/debian-source.sh. Both build in under
# a minute; nothing is done when the folder already holds the pinned build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pins="$root/cmake/compressors-mingw.cmake"
me=fetch-compressors
. "$root/scripts/debian-source.sh"

dest="${1:-$(sed -n 's/^ *set(ZORVEL_COMPRESSORS_DIR \([^ ]*\) CACHE PATH$/\1/p' "$pins")}"
if cmake -DZORVEL_COMPRESSORS_DIR="$dest" -P "$pins" >/dev/null 2>&1; then exit 0; fi

words() { sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$pins"; }
stamp="$(cmake -DZORVEL_COMPRESSORS_PRINT_STAMP=ON -P "$pins" 2>&1)"
for tool in x86_64-w64-mingw32-gcc x86_64-w64-mingw32-ar dpkg-source make; do
    command -v "$tool" >/dev/null || { echo "$me: $tool missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
zstd="$(pin ZORVEL_ZSTD_DEBIAN_VERSION)" zstd_upstream="$(pin ZORVEL_ZSTD_VERSION)"
deflate="$(pin ZORVEL_LIBDEFLATE_DEBIAN_VERSION)" deflate_upstream="$(pin ZORVEL_LIBDEFLATE_VERSION)"
debian_source_unpack "$work" libzstd "$zstd" \
    "libzstd_$zstd.dsc=ZORVEL_ZSTD_DSC_SHA256" \
    "libzstd_$zstd_upstream.orig.tar.xz=ZORVEL_ZSTD_ORIG_SHA256" \
    "libzstd_$zstd_upstream.orig.tar.xz.asc=ZORVEL_ZSTD_ORIG_ASC_SHA256" \
    "libzstd_$zstd.debian.tar.xz=ZORVEL_ZSTD_DEBIAN_SHA256"
debian_source_unpack "$work" libdeflate "$deflate" \
    "libdeflate_$deflate.dsc=ZORVEL_LIBDEFLATE_DSC_SHA256" \
    "libdeflate_$deflate_upstream.orig.tar.gz=ZORVEL_LIBDEFLATE_ORIG_SHA256" \
    "libdeflate_$deflate.debian.tar.xz=ZORVEL_LIBDEFLATE_DEBIAN_SHA256"

cross=(CC=x86_64-w64-mingw32-gcc AR=x86_64-w64-mingw32-ar)
echo "$me: building zstd $zstd and libdeflate $deflate for Windows" >&2
# shellcheck disable=SC2046 # the make lines are lists of words
(nice -n 10 make -C "$work/libzstd/lib" -j"$(build_jobs)" "${cross[@]}" $(words ZORVEL_ZSTD_MAKE) &&
    nice -n 10 make -C "$work/libdeflate" -j"$(build_jobs)" "${cross[@]}" $(words ZORVEL_LIBDEFLATE_MAKE)) \
    >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    echo "$me: the build failed" >&2
    exit 1
}

stage="$work/stage"
mkdir -p "$stage/include" "$stage/lib"
cp "$work/libzstd/lib/zstd.h" "$work/libzstd/lib/zstd_errors.h" "$work/libdeflate/libdeflate.h" "$stage/include/"
cp "$work/libzstd/lib/libzstd.a" "$stage/lib/libzstd.a"
cp "$work/libdeflate/libdeflatestatic.lib" "$stage/lib/libdeflate.a"
cp "$work/libzstd/LICENSE" "$stage/LICENSE.zstd"
cp "$work/libdeflate/COPYING" "$stage/COPYING.libdeflate"
echo "$stamp" >"$stage/zorvel-compressors.stamp"
cmake -DZORVEL_COMPRESSORS_DIR="$stage" -P "$pins"
install_folder "$stage" "$dest"
echo "zstd $zstd and libdeflate $deflate for Windows in $dest"
