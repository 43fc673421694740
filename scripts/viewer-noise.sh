#!/usr/bin/env bash
# How noisy the headless viewer's per-loop figures are, set up the way it
# ran before its benchmark set-up and the ways it runs now, from the
# repository root:
#
#   bash scripts/viewer-noise.sh [options of bench/viewer/viewer_noise.py]
#
# Builds the viewer in Release in build/viewer-noise and flies the sample
# path there (build/viewer-noise/runs): by default 4 runs of 12 loops a way,
# two viewers side by side, some 15 minutes. Run it on a machine as quiet as
# you can find, and more than once: it prints how busy the machine was.
# Environment: QXCAM_JOBS (build jobs, default: nproc).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/viewer-noise
JOBS=${QXCAM_JOBS:-$(nproc)}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_TESTS=OFF \
    -DQXCAM_BUILD_BENCHMARKS=OFF -DQXCAM_BUILD_EXAMPLES=OFF -DQXCAM_BUILD_TOOLS=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target qxcam-viewer >/dev/null
python3 "$ROOT/bench/viewer/viewer_noise.py" "$BUILD/bin/qxcam-viewer" \
    "$BUILD/bin/base/__worlds/sample.quorFlyCam" "$BUILD/runs" "$@"
