#!/usr/bin/env bash
# The main job on the bundled sample flight. From the repository root:
#
#   bash scripts/run-sample.sh
#
# Installs the Debian packages that are missing (scripts/deps.sh; sudo when
# not root), builds a Release tree in build/sample, and then:
#   1. the example host loads the sample flight, flies one loop with a fixed
#      frame time of 1/60, marks every frame to the default kernel and lets
#      the library print its report;
#   2. the OpenGL viewer flies it headless (EGL on Mesa, no display or GPU
#      needed), prints the report of that rendered run and writes a contact
#      sheet of frames along the path, the run summary and the frame times;
#   3. qxcam draws the flight's top and side views, and reports the viewer's
#      run: its figures, and pictures of where along the path it was slow.
# The pictures and tables land in out/sample/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
# shellcheck source=scripts/deps.sh disable=SC1091
source "$ROOT/scripts/deps.sh"
if [ "${QXCAM_SKIP_DEPS:-0}" != 1 ]; then
    qxcam_install_deps
fi

BUILD=$ROOT/build/sample
OUT=$ROOT/out/sample
mkdir -p "$OUT"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_TESTS=OFF \
    -DQXCAM_BUILD_BENCHMARKS=OFF >"$OUT/build.log" 2>&1 ||
    { tail -n 40 "$OUT/build.log"; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" --target qxcam-example qxcam-viewer qxcam \
    >>"$OUT/build.log" 2>&1 || { tail -n 40 "$OUT/build.log"; exit 1; }

echo "=== the example host flies base/__worlds/sample.quorFlyCam"
"$BUILD/bin/qxcam-example" sample 1

echo
echo "=== the viewer renders the same flight headless"
"$BUILD/bin/qxcam-viewer" --headless --spread-frames 240 --size 640x360 \
    --contact-sheet "$OUT/contact_sheet.png" --stats-json "$OUT/stats.json" \
    --frames-csv "$OUT/frames.csv"
echo

"$BUILD/bin/qxcam" plot "$BUILD/bin/base/__worlds/sample.quorFlyCam" -o "$OUT/plot.png"
echo
echo "=== qxcam reports the viewer's run"
"$BUILD/bin/qxcam" report "$OUT/frames.csv" -o "$OUT/report" --json "$OUT/report.json"
echo
echo "=== written to out/sample/"
echo "  contact_sheet.png  frames along the path"
echo "  plot.png           top and side views, bank roll along the path"
echo "  stats.json         run summary (FPS, 1% and 0.1% lows, p99 frame time, counts) and provenance"
echo "  frames.csv         every frame: time, frame time, counts, GPU time, distance, loop, segment"
echo "  report.json        the report's figures: summary, stability, per segment"
echo "  report/            frame time along the path, its distribution, the top view by frame time"
