#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them side by side for a
# while. From the repository root:
#
#   bash scripts/fuzz.sh              short run: 60 s (the test stage)
#   bash scripts/fuzz.sh --long       long run: 30 min
#   bash scripts/fuzz.sh --time N     N seconds
#   ... --jobs N                      N worker processes in all, shared among
#                                     the fuzzers (libFuzzer's fork mode);
#                                     default: one process per fuzzer
#   ... --only NAME                   this fuzzer alone (may be repeated)
#
# Fuzzers: qxcam_fuzz_path_file (the input is a path file loaded by the
# library), qxcam_fuzz_export_sequence (a sequence of export calls),
# qxcam_fuzz_knot_csv and qxcam_fuzz_knot_json (the text of a knot file
# read by the shared format library), qxcam_fuzz_gltf_import (a glTF asset
# for `qxcam import`), qxcam_fuzz_gltf_scene (a glTF scene as qxcam-viewer
# lays it out, with its images), qxcam_fuzz_frames_csv (a frames CSV for `qxcam
# report`) and qxcam_fuzz_stats_json (a file beside the runs, looked over
# for their stats JSON); their seeds are kept in fuzz/corpus/ too. Their seeds are written afresh into
# <build>/seeds/<fuzzer>/ by the seed maker qxcam_fuzz_seeds
# (fuzz/make_seeds.cpp): the path files and knot texts on the shared format
# library, the call sequences through the encoder beside the export-sequence
# fuzzer's decoder; the glTF seeds are assets kept in fuzz/corpus/<fuzzer>/. What a fuzzer finds
# is kept in <build>/corpus/<fuzzer>/, so later runs go on from there. A
# crash, a sanitizer report, a broken invariant, a leak, running out of
# memory or an input running longer than 10 s is written to
# <build>/artifacts/ and fails the run.
#
# At the end one line per fuzzer gives the inputs executed and the crashes
# found. Environment: QXCAM_FUZZ_BUILD (build directory, default
# build/fuzz), QXCAM_JOBS (build jobs, default: nproc).

set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QXCAM_FUZZ_BUILD:-$ROOT/build/fuzz}
BUILD_JOBS=${QXCAM_JOBS:-$(nproc)}
ALL_FUZZERS=(qxcam_fuzz_path_file qxcam_fuzz_export_sequence qxcam_fuzz_knot_csv
    qxcam_fuzz_knot_json qxcam_fuzz_gltf_import qxcam_fuzz_gltf_scene qxcam_fuzz_frames_csv
    qxcam_fuzz_stats_json)
SECONDS_EACH=60
WORKERS=0
FUZZERS=()

usage() {
    echo "usage: $0 [--short | --long | --time SECONDS] [--jobs N] [--only FUZZER]..." >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case $1 in
    --short) SECONDS_EACH=60 ;;
    --long) SECONDS_EACH=1800 ;;
    --time)
        SECONDS_EACH=${2:-}
        shift
        ;;
    --jobs)
        WORKERS=${2:-}
        shift
        ;;
    --only)
        FUZZERS+=("${2:-}")
        shift
        ;;
    *) usage ;;
    esac
    shift
done
[ ${#FUZZERS[@]} -eq 0 ] && FUZZERS=("${ALL_FUZZERS[@]}")
for fuzzer in "${FUZZERS[@]}"; do
    [[ " ${ALL_FUZZERS[*]} " == *" $fuzzer "* ]] || {
        echo "unknown fuzzer '$fuzzer'; the fuzzers: ${ALL_FUZZERS[*]}" >&2
        exit 2
    }
done
[[ $SECONDS_EACH =~ ^[1-9][0-9]*$ ]] || usage
[[ $WORKERS =~ ^[0-9]+$ ]] || usage

mkdir -p "$BUILD/logs" "$BUILD/artifacts"

echo "--- build the fuzzers in $BUILD (log: $BUILD/logs/build.log)"
if ! { CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQXCAM_BUILD_FUZZERS=ON -DQXCAM_WERROR=ON -DQXCAM_BUILD_TESTS=OFF -DQXCAM_BUILD_TOOLS=OFF \
    -DQXCAM_BUILD_VIEWER=OFF -DQXCAM_BUILD_BENCHMARKS=OFF -DQXCAM_BUILD_EXAMPLES=OFF &&
    cmake --build "$BUILD" -j"$BUILD_JOBS" --target "${FUZZERS[@]}" qxcam_fuzz_seeds; } \
    >"$BUILD/logs/build.log" 2>&1; then
    tail -n 40 "$BUILD/logs/build.log"
    echo "--- the fuzzers did not build (clang and libclang-rt-14-dev are needed)"
    exit 1
fi

echo "--- write the seeds into $BUILD/seeds"
rm -rf "$BUILD/seeds"
if ! "$BUILD/bin/qxcam_fuzz_seeds" "$ROOT/examples/flight/base/__worlds/sample.quorFlyCam" \
    "$ROOT/examples/flight/sample_flight.csv" "$BUILD/seeds"; then
    echo "--- the seeds could not be written"
    exit 1
fi

# The longest input: a path file of 340 knots, knot texts of some 80 rows,
# glTF assets of a few keys; the call sequences need far less.
max_len() {
    case $1 in
    qxcam_fuzz_export_sequence) echo 4096 ;;
    qxcam_fuzz_gltf_import | qxcam_fuzz_gltf_scene) echo 16384 ;;
    *) echo 8192 ;;
    esac
}

# Fork mode when workers are asked for: each fuzzer gets its share, at
# least one, and stops on the first crash, timeout or running out of
# memory.
share=0
if [ "$WORKERS" -gt 0 ]; then
    share=$((WORKERS / ${#FUZZERS[@]}))
    [ $share -lt 1 ] && share=1
fi

echo "--- ${FUZZERS[*]} side by side for ${SECONDS_EACH}s" \
    "($([ $share -gt 0 ] && echo "$share fork workers each" || echo "one process each"))"
declare -A PIDS
for fuzzer in "${FUZZERS[@]}"; do
    corpus=$BUILD/corpus/$fuzzer
    mkdir -p "$corpus"
    rm -f "$BUILD/artifacts/$fuzzer"-*
    fork=()
    [ $share -gt 0 ] && fork=(-fork="$share" -ignore_timeouts=0 -ignore_ooms=0)
    seeds=()
    for dir in "$BUILD/seeds/$fuzzer" "$ROOT/fuzz/corpus/$fuzzer"; do
        [ -d "$dir" ] && seeds+=("$dir")
    done
    "$BUILD/bin/$fuzzer" "${fork[@]}" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -rss_limit_mb=3072 -max_len="$(max_len "$fuzzer")" -print_final_stats=1 \
        -artifact_prefix="$BUILD/artifacts/$fuzzer-" \
        "$corpus" "${seeds[@]}" >"$BUILD/logs/$fuzzer.log" 2>&1 &
    PIDS[$fuzzer]=$!
done

FAILED=0
RESULTS=()
for fuzzer in "${FUZZERS[@]}"; do
    wait "${PIDS[$fuzzer]}"
    status=$?
    log=$BUILD/logs/$fuzzer.log
    # The inputs executed: the count of libFuzzer's last status line.
    runs=$(sed -n 's/^#\([0-9][0-9]*\)[^0-9].*/\1/p' "$log" | tail -n 1)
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
