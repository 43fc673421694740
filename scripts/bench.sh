#!/usr/bin/env bash
# Builds qxcam_bench in Release and runs every benchmark five times,
# interleaved in random order, then prints the medians and the figures the
# goals are judged by: Update against the inline floor, allocations per
# Update, the rebuild per knot, and the seek against one pass over the knots.
#
#   bash scripts/bench.sh [benchmark options...]
#
#   QXCAM_BENCH_BUILD        build directory (default: build-bench)
#   QXCAM_BENCH_REPETITIONS  repetitions per benchmark (default: 5)
#   QXCAM_JOBS               parallel build jobs (default: 8)
#   QXCAM_BENCH_CALLGRIND    1: also count the instructions of one frame of
#                            Update and of the floor under callgrind
#                            (qxcam_frames at two frame counts; steady
#                            however loaded the machine is)
#
# Extra options go to the benchmark binary, e.g. --benchmark_filter=Update.
# The full results are kept as JSON in <build>/bench.json.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QXCAM_BENCH_BUILD:-$root/build-bench}
repetitions=${QXCAM_BENCH_REPETITIONS:-5}
jobs=${QXCAM_JOBS:-8}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_BENCHMARKS=ON \
    -DQXCAM_BUILD_TOOLS=OFF -DQXCAM_BUILD_VIEWER=OFF >/dev/null
targets=(qxcam_bench)
if [ "${QXCAM_BENCH_CALLGRIND:-0}" = 1 ]; then
    if ! command -v valgrind >/dev/null; then
        echo "bench.sh: QXCAM_BENCH_CALLGRIND=1 needs valgrind" >&2
        exit 1
    fi
    targets+=(qxcam_frames)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

json=$build/bench.json
"$build/bin/qxcam_bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json \
    "$@"

python3 - "$json" "$repetitions" <<'PY'
import json
import sys

path, repetitions = sys.argv[1], sys.argv[2]
with open(path) as f:
    results = json.load(f)["benchmarks"]

to_ns = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
median = {}
counters = {}
for r in results:
    if r.get("aggregate_name") != "median":
        continue
    name = r["run_name"]
    median[name] = r["real_time"] * to_ns[r["time_unit"]]
    counters[name] = r

def show(label, value, unit="ns"):
    print(f"  {label:<40} {value:>12.1f} {unit}")

def order(name):
    family, _, arg = name.partition("/")
    return (family, int(arg) if arg.isdigit() else 0)

print(f"\nMedians of {repetitions} repetitions, wall time per call:")
for name in sorted(median, key=order):
    show(name, median[name])

print("\nGoals:")
update, floor = median.get("quorFlyCam_Update"), median.get("Floor")
if update and floor:
    print(f"  Update / floor                           {update / floor:>12.2f}   (goal: at most 1.20)")
if "quorFlyCam_Update" in counters:
    c = counters["quorFlyCam_Update"]
    heap = c.get("heap_allocs", float("nan"))
    print(f"  heap allocations per Update              {heap:>12g}   (goal: 0)")
    print(f"  tracked allocations per Update           {c.get('tracked_allocs'):>12g}   (goal: 0)")
for knots in (10, 100, 1024):
    name = f"FlyCam_RebuildPath/{knots}"
    if name in median:
        print(f"  rebuild per knot at {knots:<5}                {median[name] / knots:>12.1f} ns")
one_pass = median.get("quorFlyCam_SetPosition/1")
if one_pass:
    print("  seek to k path lengths, in walks over all knots (goal: at most 1):")
    for k in range(1, 11):
        name = f"quorFlyCam_SetPosition/{k}"
        if name in median:
            print(f"    k = {k:<2}                                 {median[name] / one_pass:>12.2f}")
PY

if [ "${QXCAM_BENCH_CALLGRIND:-0}" = 1 ]; then
    # Instructions of the whole program at two frame counts: their
    # difference over the difference of the frames is one frame, free of
    # the set-up.
    few=1000
    many=21000
    count() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$build/bin/qxcam_frames" "$1" "$2" 2>&1 |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    echo
    echo "Instructions per frame (callgrind):"
    declare -A per_frame
    for mode in update floor; do
        a=$(count "$mode" "$few")
        b=$(count "$mode" "$many")
        per_frame[$mode]=$(python3 -c "print(($b - $a) / ($many - $few))")
        printf '  %-40s %12.1f\n' "$mode" "${per_frame[$mode]}"
    done
    python3 -c "print('  %-40s %12.2f' % ('Update / floor', ${per_frame[update]} / ${per_frame[floor]}))"
fi
