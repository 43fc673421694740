#!/usr/bin/env bash
# Benchmarks of qxcam history, from the repository root:
#
#   bash scripts/bench-history.sh
#
# Builds qxcam and the simulated host in Release in build/bench-history,
# starts a PostgreSQL server of its own (scripts/test-postgres.sh) when one
# is installed, and runs bench/history/history_speed.py: changes over 1,000
# commits x 16 segments on SQLite and PostgreSQL, add of a 1 M-frame run
# beside report. Environment: QXCAM_JOBS (build jobs, default: nproc).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/bench-history
LOGS=$BUILD/logs
JOBS=${QXCAM_JOBS:-$(nproc)}
mkdir -p "$LOGS"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQXCAM_BUILD_TESTS=ON \
    -DQXCAM_BUILD_BENCHMARKS=OFF -DQXCAM_BUILD_EXAMPLES=OFF -DQXCAM_BUILD_VIEWER=OFF \
    -DQXCAM_WITH_SQLITE=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target qxcam qxcam_simulate_history >/dev/null

# shellcheck source=scripts/test-postgres.sh disable=SC1091
source "$ROOT/scripts/test-postgres.sh"
trap stop_test_postgres EXIT
server=""
if start_test_postgres; then
    server=$QXCAM_TEST_POSTGRES
fi
python3 "$ROOT/bench/history/history_speed.py" "$BUILD/bin/qxcam" \
    "$BUILD/bin/qxcam_simulate_history" "$BUILD/runs" $server
