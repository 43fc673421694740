#!/usr/bin/env bash
# Benchmarks of qxcam report, compare and ab, from the repository root:
#
#   bash scripts/bench-analysis.sh           the speed of report, report
#                                            beside a plain parse of its
#                                            input at 1 M and 10 M frames,
#                                            compare beside its pandas and
#                                            SciPy reference, and the Monte
#                                            Carlo of the verdicts (some
#                                            minutes)
#   bash scripts/bench-analysis.sh --real    also the viewer: a drifting
#                                            machine under compare and ab,
#                                            and ab of the viewer against
#                                            itself (half an hour)
#
# Builds qxcam, the simulated host (and the viewer for --real) in Release in
# build/bench-analysis; the runs it writes go to build/bench-analysis/runs.
#   bench/analysis/analysis_speed.py  report of 250 k, 1 M and 2 M frames
#   bench/analysis/report_speed.py    report of 1 M and 10 M frames (730 MB)
#                                     beside qxcam_csv_reference
#                                     (bench/analysis/csv_reference.cpp):
#                                     time, peak memory and the ratios
#   bench/analysis/compare_speed.py   compare and reference_compare.py from
#                                     10 k to 10 M frames a run and several
#                                     loop counts: time, ratio, peak memory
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
targets=(qxcam qxcam_csv_reference qxcam_sim_host)
viewer=OFF
if [ "${1:-}" = --real ]; then
    targets+=(qxcam-viewer)
    viewer=ON
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_TESTS=ON \
    -DQXCAM_BUILD_BENCHMARKS=ON -DQXCAM_BUILD_EXAMPLES=OFF -DQXCAM_BUILD_VIEWER=$viewer \
    >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target "${targets[@]}" >/dev/null
SAMPLE=$BUILD/bin/base/__worlds/sample.quorFlyCam

echo "=== report, time per frame"
$PY "$ROOT/bench/analysis/analysis_speed.py" "$BUILD/bin/qxcam" "$SAMPLE" "$BUILD/runs/speed"
echo
echo "=== report beside a streaming parse of the same file"
$PY "$ROOT/bench/analysis/report_speed.py" "$BUILD/bin/qxcam" "$BUILD/bin/qxcam_csv_reference" \
    "$SAMPLE" "$BUILD/runs/report"
echo
echo "=== compare beside a pandas and SciPy script that does less"
$PY "$ROOT/bench/analysis/compare_speed.py" "$BUILD/bin/qxcam" "$BUILD/bin/qxcam_sim_host" \
    "$SAMPLE" "$BUILD/runs/compare"
echo
echo "=== the verdicts on simulated machines"
$PY "$ROOT/bench/analysis/monte_carlo.py" "$BUILD/bin/qxcam" "$BUILD/bin/qxcam_sim_host" \
    "$SAMPLE" "$BUILD/runs/monte-carlo" "${QXCAM_MC_EXPERIMENTS:-400}" "$JOBS"
if [ "${1:-}" = --real ]; then
    echo
    echo "=== a drifting machine: compare of A then B against ab"
    $PY "$ROOT/bench/analysis/ab_drift.py" "$BUILD/bin/qxcam" "$BUILD/bin/qxcam-viewer" \
        "$BUILD/runs/drift" "${QXCAM_AB_ROUNDS:-3}"
    echo
    echo "=== ab of the viewer against itself"
    $PY "$ROOT/bench/analysis/viewer_aa.py" "$BUILD/bin/qxcam" "$BUILD/bin/qxcam-viewer" \
        "$BUILD/runs/aa" "${QXCAM_AA_EXPERIMENTS:-10}"
fi
