#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each one for the given number of seconds (default 30). A target runs in one
# process on one core, so several run side by side: as many as there are cores, and as memory allows each
# its limit (-rss_limit_mb); the report lists them in name order once all have run.
# Each run starts from a copy of its committed seeds (tests/fuzz/corpus/<target>/) in a scratch folder, so
# the committed corpus never grows by itself. Fails when any target crashes, leaks, hangs or trips a
# check; the input that did it is kept in build-fuzz/crashes/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZORVEL_FUZZ=ON -DZORVEL_TESTS=OFF >/dev/null
ninja -C "$build" -j"$(nproc)" fuzzers

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
rss_limit_mb=2048
available_mb="$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)"
side_by_side="$(nproc)"
[ "$((available_mb / rss_limit_mb))" -lt "$side_by_side" ] && side_by_side="$((available_mb / rss_limit_mb))"
[ "$side_by_side" -ge 1 ] || side_by_side=1

fuzz() { # fuzz NAME: runs one target in $scratch/NAME, leaving its exit code in $scratch/NAME/code
    local name="$1" work="$scratch/$1" code=0
    "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_limit_mb" \
        -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" >"$work/log" 2>&1 || code=$?
    echo "$code" >"$work/code"
}

names=()
for source in "$root"/tests/fuzz/*.cpp; do
    name="$(basename "$source" .cpp)"
    names+=("$name")
    mkdir -p "$scratch/$name/corpus" "$scratch/$name/crashes"
    cp "$root/tests/fuzz/corpus/$name/"* "$scratch/$name/corpus/"
    while [ "$(jobs -rp | wc -l)" -ge "$side_by_side" ]; do wait -n || true; done
    fuzz "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
    work="$scratch/$name"
    if [ "$(cat "$work/code")" = 0 ]; then
        runs="$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")"
        echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, corpus $(ls "$work/corpus" | wc -l) inputs, no failure"
    else
        failed=1
        rm -rf "$build/crashes/$name"
        mkdir -p "$build/crashes"
        cp -r "$work/crashes" "$build/crashes/$name"
        echo "fuzz_$name: FAILED (inputs kept in build-fuzz/crashes/$name/)"
        grep -v '^#[0-9]' "$work/log" | tail -n 60
    fi
done
exit "$failed"
