#!/usr/bin/env bash
# Builds qxcam_bench and qxcam_host_bench in Release and runs every benchmark
# of the first and the SavePath benchmark of the second seven times,
# interleaved in random order and pinned to one core, then prints the medians
# and the figures the goals are judged by, as ratios within this one run:
# Update against the inline floor and against glm, allocations per Update,
# Update at 1024 knots against 4, the rebuild per knot (quorFlyCam_SetBank)
# against the floor of its key build, the seek against one pass over the
# knots, and SavePath with the default host libraries against the floor of
# a save, with the write calls of each. A reference frame that fails its
# check against the library's matrices fails the run: the ratio it would
# give is reported as not measured and the script exits non-zero.
#
#   bash scripts/bench.sh [benchmark options...]
#
#   QXCAM_BENCH_BUILD        build directory (default: build-bench)
#   QXCAM_BENCH_REPETITIONS  repetitions per benchmark (default: 7)
#   QXCAM_BENCH_CPU          the core to pin to (default: the last one)
#   QXCAM_JOBS               parallel build jobs (default: 8)
#   QXCAM_BENCH_CALLGRIND    1: also count the instructions of one frame of
#                            Update, the floor and glm under callgrind
#                            (qxcam_frames at two frame counts; steady
#                            however loaded the machine is)
#
# Extra options go to qxcam_bench, e.g. --benchmark_filter=Update (the
# SavePath benchmark then runs too). The full results are kept as JSON in
# <build>/bench.json and <build>/host_bench.json.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QXCAM_BENCH_BUILD:-$root/build-bench}
repetitions=${QXCAM_BENCH_REPETITIONS:-7}
jobs=${QXCAM_JOBS:-8}
cpu=${QXCAM_BENCH_CPU:-$(($(nproc) - 1))}
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "$cpu")
else
    echo "bench.sh: taskset not found; the benchmarks run unpinned" >&2
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_BENCHMARKS=ON \
    -DQXCAM_BUILD_TOOLS=OFF -DQXCAM_BUILD_VIEWER=OFF >/dev/null
targets=(qxcam_bench qxcam_host_bench)
if [ "${QXCAM_BENCH_CALLGRIND:-0}" = 1 ]; then
    if ! command -v valgrind >/dev/null; then
        echo "bench.sh: QXCAM_BENCH_CALLGRIND=1 needs valgrind" >&2
        exit 1
    fi
    targets+=(qxcam_frames)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

json=$build/bench.json
host_json=$build/host_bench.json
status=0
"${pin[@]}" "$build/bin/qxcam_bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json \
    "$@" || status=$?
"${pin[@]}" "$build/bin/qxcam_host_bench" \
    --benchmark_filter=SavePath \
    --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$host_json" --benchmark_out_format=json || status=$?

python3 - "$repetitions" "$status" "$json" "$host_json" <<'PY' || status=1
import json
import sys

repetitions, status = sys.argv[1], int(sys.argv[2])
results = []
for path in sys.argv[3:]:
    with open(path) as f:
        results += json.load(f)["benchmarks"]

to_ns = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
median = {}
counters = {}
errors = {}
for r in results:
    name = r.get("run_name", r["name"])
    if r.get("error_occurred"):
        errors[name] = r.get("error_message", "failed")
        continue
    if r.get("aggregate_name") != "median":
        continue
    median[name] = r["real_time"] * to_ns[r["time_unit"]]
    counters[name] = r
failed = status != 0

def show(label, value, unit="ns"):
    print(f"  {label:<40} {value:>12.1f} {unit}")

def order(name):
    family, _, arg = name.partition("/")
    return (family, int(arg) if arg.isdigit() else 0)

print(f"\nMedians of {repetitions} repetitions, wall time per call:")
for name in sorted(median, key=order):
    if "SavePath" not in name:  # a save and its floor per iteration: below
        show(name, median[name])

def ratio(label, name, reference, goal):
    """Prints name / reference, or why it was not measured."""
    global failed
    for n in (name, reference):
        if n in errors:
            print(f"  {label:<40} not measured: {n} failed: {errors[n]}")
            failed = True
            return
        if n not in median:
            print(f"  {label:<40} not measured: no {n} in this run")
            return
    print(f"  {label:<40} {median[name] / median[reference]:>12.2f}   (goal: {goal})")

print("\nGoals:")
update = "quorFlyCam_Update/100"
ratio("Update / floor", update, "Floor", "at most 1.20")
ratio("Update / glm", update, "Glm", "at most 0.75")
ratio("Update at 1024 knots / at 4", "quorFlyCam_Update/1024", "quorFlyCam_Update/4",
      "at most 1.10")
if update in counters:
    c = counters[update]
    heap = c.get("heap_allocs", float("nan"))
    print(f"  heap allocations per Update              {heap:>12g}   (goal: 0)")
    print(f"  tracked allocations per Update           {c.get('tracked_allocs'):>12g}   (goal: 0)")
for knots in (10, 100, 1024):
    for name in (f"FlyCam_RebuildPath/{knots}", f"quorFlyCam_SetBank/{knots}",
                 f"RebuildFloor/{knots}"):
        if name in median:
            label = f"{name.split('/')[0]} per knot at {knots}"
            print(f"  {label:<40} {median[name] / knots:>12.1f} ns")
for knots in (10, 100, 1024):
    goal = "at most 2.2" if knots == 1024 else "-"
    ratio(f"SetBank / rebuild floor at {knots}", f"quorFlyCam_SetBank/{knots}",
          f"RebuildFloor/{knots}", goal)
save = next((n for n in counters if n.startswith("quorFlyCam_SavePath_default_host/1024")), None)
if save:
    c = counters[save]
    print(f"  SavePath, 1024 knots, default host       {c['library_us']:>12.1f} us, "
          f"{c['write_calls']:g} write calls")
    print(f"  its floor (write, fsync, rename, fsync)  {c['floor_us']:>12.1f} us, "
          f"{c['floor_write_calls']:g} write call")
    print(f"  SavePath / floor, paired                 {c['per_floor']:>12.2f}   (goal: at most 1.20)")
    print(f"  write calls per SavePath                 {c['write_calls']:>12g}   (goal: at most 8)")
else:
    print("  SavePath / floor                         not measured: no SavePath in this run")
one_pass = median.get("quorFlyCam_SetPosition/1")
if one_pass:
    print("  seek to k path lengths, in walks over all knots (goal: at most 1):")
    for k in range(1, 11):
        name = f"quorFlyCam_SetPosition/{k}"
        if name in median:
            print(f"    k = {k:<2}                                 {median[name] / one_pass:>12.2f}")
for name, message in errors.items():
    print(f"  FAILED {name}: {message}")
sys.exit(1 if failed else 0)
PY

if [ "${QXCAM_BENCH_CALLGRIND:-0}" = 1 ]; then
    # Instructions of the whole program at two frame counts: their
    # difference over the difference of the frames is one frame, free of
    # the set-up.
    few=1000
    many=21000
    # count MODE FRAMES: the instructions of the whole program, or nothing
    # when it failed (its own message is then on stderr).
    count() {
        local log
        log=$(mktemp)
        if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" \
            "$build/bin/qxcam_frames" "$1" "$2"; then
            rm -f "$log"
            return 1
        fi
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
        rm -f "$log"
    }
    echo
    echo "Instructions per frame (callgrind):"
    declare -A per_frame
    for mode in update floor glm; do
        if a=$(count "$mode" "$few") && b=$(count "$mode" "$many") && [ -n "$a" ] && [ -n "$b" ]; then
            per_frame[$mode]=$(python3 -c "print(($b - $a) / ($many - $few))")
            printf '  %-40s %12.1f\n' "$mode" "${per_frame[$mode]}"
        else
            printf '  %-40s %12s\n' "$mode" "FAILED"
            status=1
        fi
    done
    for reference in floor glm; do
        label="Update / $reference"
        if [ -n "${per_frame[update]:-}" ] && [ -n "${per_frame[$reference]:-}" ]; then
            python3 -c "print('  %-40s %12.2f' % ('$label', ${per_frame[update]} / ${per_frame[$reference]}))"
        else
            printf '  %-40s not measured: qxcam_frames %s failed\n' "$label" "$reference"
        fi
    done
fi
exit "$status"
