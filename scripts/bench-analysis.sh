#!/usr/bin/env bash
# Benchmarks of qxcam report, compare and ab, from the repository root:
#
#   bash scripts/bench-analysis.sh           the speed of report and compare,
#                                            and report beside a plain parse
#                                            of its input at 1 M and 10 M
#                                            frames
#   bash scripts/bench-analysis.sh --drift   also a drifting machine under
#                                            compare and ab (the viewer,
#                                            a few minutes)
#
# Builds qxcam (and the viewer for --drift) in Release in
# build/bench-analysis; the runs it writes go to build/bench-analysis/runs.
#   bench/analysis/analysis_speed.py  report of 250 k, 1 M and 2 M frames,
#                                     compare of two such runs
#   bench/analysis/report_speed.py    report of 1 M and 10 M frames (730 MB)
#                                     beside qxcam_csv_reference
#                                     (bench/analysis/csv_reference.cpp):
#                                     time, peak memory and the ratios
#   bench/analysis/ab_drift.py        BASE against itself with a CPU hog
#                                     running for part of the runs
# Environment: QXCAM_JOBS (build jobs, default: nproc), QXCAM_AB_ROUNDS
# (rounds of the drift run, default 3).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/bench-analysis
JOBS=${QXCAM_JOBS:-$(nproc)}
targets=(qxcam qxcam_csv_reference)
viewer=OFF
if [ "${1:-}" = --drift ]; then
    targets+=(qxcam-viewer)
    viewer=ON
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_TESTS=OFF \
    -DQXCAM_BUILD_BENCHMARKS=ON -DQXCAM_BUILD_EXAMPLES=OFF -DQXCAM_BUILD_VIEWER=$viewer \
    >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target "${targets[@]}" >/dev/null

echo "=== report and compare, time per frame"
python3 "$ROOT/bench/analysis/analysis_speed.py" "$BUILD/bin/qxcam" \
    "$BUILD/bin/base/__worlds/sample.quorFlyCam" "$BUILD/runs/speed"
echo
echo "=== report beside a streaming parse of the same file"
python3 "$ROOT/bench/analysis/report_speed.py" "$BUILD/bin/qxcam" \
    "$BUILD/bin/qxcam_csv_reference" "$BUILD/bin/base/__worlds/sample.quorFlyCam" \
    "$BUILD/runs/report"
if [ "${1:-}" = --drift ]; then
    echo
    echo "=== a drifting machine: compare of A then B against ab"
    python3 "$ROOT/bench/analysis/ab_drift.py" "$BUILD/bin/qxcam" "$BUILD/bin/qxcam-viewer" \
        "$BUILD/runs/drift" "${QXCAM_AB_ROUNDS:-3}"
fi
