# Shared by the scripts that cross-build a library for the Windows build from Debian's own source package
# (scripts/fetch-openssl.sh, scripts/fetch-compressors.sh); sourced, not run. Each script keeps its pins in a
# cmake file beside the build (cmake/*-mingw.cmake) and its own build steps; this file holds what they share:
#   pin NAME                       a value the pins file sets with set(NAME value)
#   debian_source_unpack WORK PACKAGE VERSION FILE=PIN...
#                                  downloads the source package with apt-get source (adding a deb-src twin
#                                  of the system's Debian entries when missing, which needs root; apt checks
#                                  the files against the archive's signed index), checks each FILE against
#                                  the SHA-256 its PIN names, and unpacks it with Debian's patches into
#                                  WORK/PACKAGE
#   install_folder STAGE DEST      moves a finished folder into place whole, so an interrupted run never
#                                  leaves a folder that looks finished
#   build_jobs                     how many jobs a build may run (at most two: other work shares the machine)
# The caller sets `pins` (its pins file) and `me` (its name, for messages) before sourcing.

pin() { sed -n "s/^set($1 \([^ )]*\)).*/\1/p" "$pins"; }

build_jobs() { echo $(($(nproc) < 2 ? $(nproc) : 2)); }

# The source package's index: a deb-src twin of the system's own Debian entries.
debian_source_index() { # debian_source_index PACKAGE VERSION
    apt-cache showsrc "$1" 2>/dev/null | grep -qx "Version: $2" && return 0
    local list=/etc/apt/sources.list.d/zorvel-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        list=/etc/apt/sources.list.d/zorvel-deb-src.list
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$list"
    else
        echo "$me: no Debian entry in the apt sources to pair a deb-src entry with" >&2
        exit 1
    fi
    apt-get update -qq
}

debian_source_unpack() { # debian_source_unpack WORK PACKAGE VERSION FILE=PIN...
    local work="$1" package="$2" version="$3" entry file digest dsc=""
    shift 3
    debian_source_index "$package" "$version"
    mkdir -p "$work/download-$package"
    chmod 755 "$work" "$work/download-$package"
    (cd "$work/download-$package" && apt-get source --download-only -qq "$package=$version" 2>&1 |
        grep -v 'unsandboxed' >&2 || true)
    for entry in "$@"; do
        file="${entry%%=*}"
        [ -f "$work/download-$package/$file" ] || { echo "$me: $file was not downloaded" >&2; exit 1; }
        digest="$(sha256sum "$work/download-$package/$file" | cut -d' ' -f1)"
        if [ "$digest" != "$(pin "${entry#*=}")" ]; then
            echo "$me: unexpected SHA-256 $digest for $file" >&2
            exit 1
        fi
        case "$file" in *.dsc) dsc="$file" ;; esac
    done
    [ -n "$dsc" ] || { echo "$me: no .dsc among the pinned files of $package" >&2; exit 1; }
    # dpkg-source checks the files against the .dsc; it cannot check the .dsc's signature without the
    # maintainers' keys, which the pinned digest above stands in for.
    (cd "$work/download-$package" && dpkg-source -q -x "$dsc" "$work/$package" >"$work/unpack-$package.log" 2>&1) || {
        cat "$work/unpack-$package.log" >&2
        exit 1
    }
}

install_folder() { # install_folder STAGE DEST
    mkdir -p "$(dirname "$2")"
    rm -rf "$2.new" "$2"
    cp -r "$1" "$2.new"
    mv "$2.new" "$2"
}
