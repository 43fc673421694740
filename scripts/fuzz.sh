#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a while.
# From the repository root:
#
#   bash scripts/fuzz.sh            short run: 60 s per fuzzer (the test stage)
#   bash scripts/fuzz.sh --long     long run: 30 min per fuzzer
#   bash scripts/fuzz.sh --time N   N seconds per fuzzer
#
# Fuzzers: qxcam_fuzz_path_file (the input is a path file) and
# qxcam_fuzz_export_sequence (the input is a sequence of export calls).
# Each starts from its seeds in fuzz/corpus/<fuzzer>/ (written by
# fuzz/make_seeds.py) and keeps what it finds in <build>/corpus/<fuzzer>/,
# so later runs go on from there. A crash, a sanitizer report, a broken
# invariant, a leak or an input running longer than 10 s is written to
# <build>/artifacts/ and fails the run.
#
# At the end one line per fuzzer gives the inputs executed and the crashes
# found. Environment: QXCAM_FUZZ_BUILD (build directory, default
# build/fuzz), QXCAM_JOBS (build jobs, default: nproc).

set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QXCAM_FUZZ_BUILD:-$ROOT/build/fuzz}
JOBS=${QXCAM_JOBS:-$(nproc)}
SECONDS_EACH=60

case "${1:-}" in
"") ;;
--short) SECONDS_EACH=60 ;;
--long) SECONDS_EACH=1800 ;;
--time)
    SECONDS_EACH=${2:?--time needs a number of seconds}
    ;;
*)
    echo "usage: $0 [--short | --long | --time SECONDS]" >&2
    exit 2
    ;;
esac

FUZZERS=(qxcam_fuzz_path_file qxcam_fuzz_export_sequence)
mkdir -p "$BUILD/logs" "$BUILD/artifacts"

echo "--- build the fuzzers in $BUILD (log: $BUILD/logs/build.log)"
if ! { CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQXCAM_BUILD_FUZZERS=ON -DQXCAM_BUILD_TESTS=OFF -DQXCAM_BUILD_TOOLS=OFF \
    -DQXCAM_BUILD_VIEWER=OFF -DQXCAM_BUILD_BENCHMARKS=OFF -DQXCAM_BUILD_EXAMPLES=OFF &&
    cmake --build "$BUILD" -j"$JOBS" --target "${FUZZERS[@]}"; } >"$BUILD/logs/build.log" 2>&1; then
    tail -n 40 "$BUILD/logs/build.log"
    echo "--- the fuzzers did not build (clang and libclang-rt-14-dev are needed)"
    exit 1
fi

# A path file of 340 knots fits the longest input; the path-file fuzzer
# needs room for whole knots, the call sequences far less.
max_len() {
    case $1 in
    qxcam_fuzz_path_file) echo 8192 ;;
    *) echo 4096 ;;
    esac
}

FAILED=0
RESULTS=()
for fuzzer in "${FUZZERS[@]}"; do
    corpus=$BUILD/corpus/$fuzzer
    log=$BUILD/logs/$fuzzer.log
    mkdir -p "$corpus"
    rm -f "$BUILD/artifacts/$fuzzer"-*
    echo "--- $fuzzer for ${SECONDS_EACH}s (log: $log)"
    "$BUILD/bin/$fuzzer" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=3072 \
        -max_len="$(max_len "$fuzzer")" -print_final_stats=1 \
        -artifact_prefix="$BUILD/artifacts/$fuzzer-" \
        "$corpus" "$ROOT/fuzz/corpus/$fuzzer" >"$log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    crashes=$(find "$BUILD/artifacts" -name "$fuzzer-*" | wc -l)
    if [ $status -ne 0 ] && [ "$crashes" -eq 0 ]; then
        crashes=1 # stopped without writing an input
    fi
    RESULTS+=("$fuzzer: ${runs:-0} inputs executed in ${SECONDS_EACH}s, crashes found: $crashes")
    if [ $status -ne 0 ] || [ "$crashes" -ne 0 ]; then
        FAILED=1
        grep -E "ERROR|invariant broken|SUMMARY|Test unit written" "$log" | head -n 20
    fi
done

echo "--- fuzzing figures"
printf '  %s\n' "${RESULTS[@]}"
if [ $FAILED -ne 0 ]; then
    echo "--- a fuzzer failed; reproduce with: $BUILD/bin/<fuzzer> <artifact>"
    echo "    (QXCAM_FUZZ_TRACE=1 prints the export sequence of an input)"
    exit 1
fi
