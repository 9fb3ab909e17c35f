#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each one for the given number of seconds (default 30), one after the other.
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
failed=0
for source in "$root"/tests/fuzz/*.cpp; do
    name="$(basename "$source" .cpp)"
    work="$scratch/$name"
    mkdir -p "$work/corpus" "$work/crashes"
    cp "$root/tests/fuzz/corpus/$name/"* "$work/corpus/"
    if "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/crashes/" "$work/corpus" >"$work/log" 2>&1; then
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
