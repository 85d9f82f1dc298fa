#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from the seeds in fuzz/corpus/<target>, JOBS targets at a time.
# A crash fails the run and leaves its input in BUILD/artifacts; what the
# runs found is kept in BUILD/corpus/<target> for scripts/merge_fuzz_corpus.sh.
#   run_fuzzers.sh [BUILD [SECONDS_EACH [JOBS]]]
set -eu

# One target: run_fuzzers.sh --one BUILD SECONDS TARGET
if [ "${1:-}" = "--one" ]; then
    BUILD=$2
    SECONDS_EACH=$3
    target=$4
    name=$(basename "$target")
    work="$BUILD/corpus/$name"
    mkdir -p "$work"
    seeds=""
    [ -d "fuzz/corpus/$name" ] && seeds="fuzz/corpus/$name"
    echo "fuzz: $name for ${SECONDS_EACH}s"
    if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$BUILD/artifacts/$name-" -print_final_stats=1 "$work" $seeds \
        >"$BUILD/$name.log" 2>&1; then
        echo "fuzz: $name FAILED; see $BUILD/$name.log"
        tail -40 "$BUILD/$name.log"
        exit 1
    fi
    echo "fuzz: $name clean, $(grep -m1 'stat::number_of_executed_units' "$BUILD/$name.log" | sed 's/.*: *//') runs"
    exit 0
fi

BUILD=${1:-build/fuzz}
SECONDS_EACH=${2:-20}
JOBS=${3:-1}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ not found, fuzz targets skipped"
    exit 0
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DPIXMATE_FUZZ=ON -DPIXMATE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_targets

mkdir -p "$BUILD/artifacts"
for target in "$BUILD"/fuzz/*_fuzz; do
    [ -x "$target" ] && echo "$target"
done | xargs -n1 -P"$JOBS" sh "$0" --one "$BUILD" "$SECONDS_EACH"
