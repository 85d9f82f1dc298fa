#!/bin/sh
# Adds to fuzz/corpus/<target> the inputs of BUILD/corpus/<target> (left by
# scripts/run_fuzzers.sh) that reach code the kept seeds do not; the seeds
# already there, regression inputs among them, all stay.
#   merge_fuzz_corpus.sh [BUILD]
set -eu
BUILD=${1:-build/fuzz}
for target in "$BUILD"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    [ -d "$BUILD/corpus/$name" ] || continue
    mkdir -p "fuzz/corpus/$name"
    before=$(ls "fuzz/corpus/$name" | wc -l)
    ASAN_OPTIONS=detect_leaks=0 "$target" -merge=1 "fuzz/corpus/$name" "$BUILD/corpus/$name" \
        >"$BUILD/$name.merge.log" 2>&1
    echo "corpus: $name $before -> $(ls "fuzz/corpus/$name" | wc -l) inputs"
done
