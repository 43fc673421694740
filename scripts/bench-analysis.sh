#!/usr/bin/env bash
# Benchmarks of qxcam report, compare and ab, from the repository root:
#
#   bash scripts/bench-analysis.sh           report beside a streaming parse
#                                            of its input, compare beside
#                                            its pandas and SciPy reference,
#                                            and the Monte Carlo of the
#                                            verdicts (some minutes)
#   bash scripts/bench-analysis.sh --speed   the speed and memory tables alone
#   bash scripts/bench-analysis.sh --real    also the viewer: a drifting
#                                            machine under compare and ab,
#                                            and ab of the viewer against
#                                            itself (half an hour)
#
# Builds qxcam, the simulated host, the reference parse (and the viewer for
# --real) in Release in build/bench-analysis; the runs it writes go to
# build/bench-analysis/runs.
#   bench/analysis/report_speed.py    report of 1 M and 10 M frames (730 MB)
#                                     beside qxcam_csv_reference
#                                     (bench/analysis/csv_reference.cpp):
#                                     time, peak memory and the ratios
#   bench/analysis/compare_speed.py   compare and reference_compare.py from
#                                     10 k to 10 M frames a run and several
#                                     loop counts: time, ratio, peak memory
#                                     beside the input's size
#   bench/analysis/analysis_speed.py  report of 250 k, 1 M and 2 M frames:
#                                     the time a frame
#   bench/analysis/monte_carlo.py     ab and compare on simulated machines:
#                                     false alarms, interval coverage, a
#                                     planted change found
#   bench/analysis/ab_drift.py        BASE against itself with a CPU hog
#                                     running for part of the runs
#   bench/analysis/viewer_aa.py       ab of the viewer against itself:
#                                     false alarms, the noise per level and
#                                     the rounds a 5 % change needs
# Environment: QXCAM_JOBS (build and Monte Carlo jobs, default: nproc),
# QXCAM_MC_EXPERIMENTS (per scenario, default 400), QXCAM_AB_ROUNDS (rounds
# of the drift run, default 3), QXCAM_AA_EXPERIMENTS (real A/A runs of ab,
# default 10).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/bench-analysis
JOBS=${QXCAM_JOBS:-$(nproc)}
PY=/usr/bin/python3 # the one with pandas and SciPy
MODE=${1:-}
targets=(qxcam qxcam_sim_host qxcam_csv_reference)
viewer=OFF
if [ "$MODE" = --real ]; then
    targets+=(qxcam-viewer)
    viewer=ON
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_TESTS=ON \
    -DQXCAM_BUILD_BENCHMARKS=ON -DQXCAM_BUILD_EXAMPLES=OFF -DQXCAM_BUILD_VIEWER=$viewer \
    >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target "${targets[@]}" >/dev/null
BIN=$BUILD/bin
SAMPLE=$BIN/base/__worlds/sample.quorFlyCam

echo "=== on $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "=== report beside a streaming parse of the same file"
$PY "$ROOT/bench/analysis/report_speed.py" "$BIN/qxcam" "$BIN/qxcam_csv_reference" "$SAMPLE" \
    "$BUILD/runs/report"
echo
echo "=== compare beside a pandas and SciPy script that does less"
$PY "$ROOT/bench/analysis/compare_speed.py" "$BIN/qxcam" "$BIN/qxcam_sim_host" "$SAMPLE" \
    "$BUILD/runs/compare"
echo
echo "=== report, time per frame"
$PY "$ROOT/bench/analysis/analysis_speed.py" "$BIN/qxcam" "$SAMPLE" "$BUILD/runs/speed"
echo "=== load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$MODE" = --speed ]; then
    exit 0
fi
echo
echo "=== the verdicts on simulated machines"
$PY "$ROOT/bench/analysis/monte_carlo.py" "$BIN/qxcam" "$BIN/qxcam_sim_host" "$SAMPLE" \
    "$BUILD/runs/monte-carlo" "${QXCAM_MC_EXPERIMENTS:-400}" "$JOBS"
if [ "$MODE" = --real ]; then
    echo
    echo "=== a drifting machine: compare of A then B against ab"
    $PY "$ROOT/bench/analysis/ab_drift.py" "$BIN/qxcam" "$BIN/qxcam-viewer" \
        "$BUILD/runs/drift" "${QXCAM_AB_ROUNDS:-3}"
    echo
    echo "=== ab of the viewer against itself"
    $PY "$ROOT/bench/analysis/viewer_aa.py" "$BIN/qxcam" "$BIN/qxcam-viewer" \
        "$BUILD/runs/aa" "${QXCAM_AA_EXPERIMENTS:-10}"
fi
