# What the Wine scripts share (sourced by tests/wine/run.sh and tests/wine/msi.sh): the PASS/FAIL count,
# the cross-build of WinZorvelAPI.exe, the service-state helper, a fresh prefix, and the loopback probes.
# The sourcing script sets `stage` (the name the closing count prints), `build` (the Windows build folder)
# and `port` first. While `work` is empty (before the prefix exists) a failed check shows nothing more;
# afterwards it shows the last answer ($work/http) and the file named by `said` with its label `said_as`.

passed=0
failed=0
work=""
said=/dev/null
said_as=""
check() { # check NAME COMMAND...: runs the command, PASS when it succeeds
    local name="$1"
    shift
    if [ -n "$work" ]; then rm -f "$work/http" "$said"; fi
    if "$@"; then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        failed=$((failed + 1))
        # What the program said, to tell a wrong answer from none.
        [ -n "$work" ] && [ -f "$work/http" ] && tr -d '\r' <"$work/http" | sed -n '1p;/^$/,$p' | head -c 600 | sed 's/^/    /'
        [ -n "$work" ] && [ -s "$said" ] && head -c 600 "$said" | sed "s/^/    $said_as: /"
        true
    fi
}
finish() {
    echo "$stage: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}
setup_failed() { # setup_failed WHAT: the stage cannot go on
    echo "FAIL setup: $1"
    failed=1
    finish
}

# needs TOOL...: every tool is there, or the stage fails naming the missing one.
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || setup_failed "$tool missing (scripts/install-deps.sh --windows)"
    done
}

# The builds' parallel jobs: one per core, as scripts/build.sh runs them.
jobs="$(nproc)"

# cross_build: WinZorvelAPI.exe in $build, up to date.
cross_build() {
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
            -DZORVEL_TESTS=OFF >/dev/null || setup_failed "configure"
    fi
    ninja -C "$build" -j"$jobs" WinZorvelAPI.exe >"$build/$stage-build.log" 2>&1 ||
        { cat "$build/$stage-build.log"; setup_failed "cross-build"; }
}

# new_work: the scratch folder ($work) and the prefix's variables; the prefix itself is made by new_prefix.
new_work() {
    work="$(mktemp -d)"
    export WINEPREFIX="$work/prefix" WINEARCH=win64 DISPLAY= WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# svcctl.exe in $work: reads a service's state and configuration the way Windows reports them.
build_svcctl() {
    x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -municode -static -DUNICODE -D_WIN32_WINNT=0x0A00 \
        -DWIN32_LEAN_AND_MEAN "$root/tests/wine/svcctl.cpp" -o "$work/svcctl.exe" -ladvapi32 ||
        setup_failed "svcctl"
}

# new_prefix [WINEDEBUG]: a complete prefix, then a persistent wineserver, then the session's first
# command, which starts services.exe: that keeps its stdout and stderr, so they go to
# $work/services.out and $work/services.err (with the WINEDEBUG given, for the event log's lines).
new_prefix() {
    timeout 120 wineboot -i >"$work/wineboot.log" 2>&1
    timeout 60 wineserver -w
    wineserver -p
    WINEDEBUG="${1:--all}" timeout 60 wine cmd /c exit 0 >"$work/services.out" 2>"$work/services.err"
}

state() { timeout 30 wine "$work/svcctl.exe" status ZorvelService 2>/dev/null | tr -d '\r' | sed -n 's/^state=//p'; }
is_state() { [ "$(state)" = "$1" ]; }
not() { ! "$@"; }
get() { # get PATH [CURL ARGS...]: status line, headers and body of a GET on loopback in $work/http
    local path="$1"
    shift
    rm -f "$work/http"
    curl -s -i -m 5 -o "$work/http" "$@" "http://127.0.0.1:$port$path" 2>/dev/null
}
status_is() { head -1 "$work/http" | grep -q "^HTTP/1.1 $1 "; }
body_is() { [ "$(sed '1,/^\r$/d' "$work/http")" = "$1" ]; }
answers() { curl -s -o /dev/null -m 1 "http://127.0.0.1:$port/ping"; }
wait_until() { # wait_until SECONDS COMMAND...: polls every 0.1 s
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}
