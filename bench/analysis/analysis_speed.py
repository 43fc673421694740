#!/usr/bin/env python3
"""How long qxcam report takes on long runs (compare_speed.py times
compare beside its reference).

Writes runs of 250 000, 1 000 000 and 2 000 000 frames flown over the
sample flight (the viewer's columns, with the stats JSON that names the
path), then times `qxcam report` of each five times and prints the medians
and the time per frame, which stays flat when the work is linear in the
frames.

    analysis_speed.py QXCAM SAMPLE_PATH_FILE WORK_FOLDER
"""

import json
import math
import os
import random
import statistics
import subprocess
import sys
import time

SIZES = (250_000, 1_000_000, 2_000_000)
REPETITIONS = 5
SPEED = 600.0


def knot_distances(qxcam, path_file):
    """The knots' distances along the loop, as `qxcam info` gives them."""
    info = json.loads(subprocess.run([qxcam, "info", path_file, "--json", "-"], check=True,
                                     capture_output=True, text=True).stdout)
    return [k["distance"] for k in info["knots"]]


def write_run(folder, name, frames, knots, path_file, seed, slow_segment=None):
    """A run of `frames` frames: each segment its own frame time, a spread
    from loop to loop and from frame to frame. The stats JSON names the path
    file; qxcam takes its identity from the file."""
    length = knots[-1]
    segments = len(knots) - 1
    base = [0.5 + 0.3 * math.sin(1.3 * s) ** 2 for s in range(segments)]  # about 1500 FPS
    rng = random.Random(seed)
    rows = ["frame,time,frame_ms,vertices,faces,draw_calls,gpu_ms,distance,loop,segment"]
    distance = t = 0.0
    segment = loop = -1
    for i in range(frames):
        k = int(distance // length)
        if k != loop:
            loop, factor = k, 1.0 + rng.gauss(0.0, 0.03)
            segment = 0
        along = distance - loop * length
        while segment + 1 < segments and along >= knots[segment + 1]:
            segment += 1
        ms = base[segment] * factor * (1.0 + rng.gauss(0.0, 0.05))
        if segment == slow_segment:
            ms *= 1.1
        t += ms / 1000.0
        rows.append(f"{i + 1},{t:.9f},{ms:.6f},50000,60000,36,,{distance!r},{loop},{segment}")
        distance += SPEED * ms / 1000.0
    csv_file = os.path.join(folder, name + ".csv")
    with open(csv_file, "w") as f:
        f.write("\n".join(rows) + "\n")
    doc = {"schema": 1, "program": "analysis_speed", "version": "1",
           "runs": [{"run": 1, "frames_csv": name + ".csv",
                     "provenance": {"path": {"name": "sample", "file": os.path.abspath(path_file)},
                                    "speed": SPEED}}]}
    with open(os.path.join(folder, name + ".json"), "w") as f:
        json.dump(doc, f)
    return csv_file, loop + 1


def median_seconds(command):
    times = []
    for _ in range(REPETITIONS):
        start = time.perf_counter()
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True)
        times.append(time.perf_counter() - start)
        if result.returncode not in (0, 1, 3):
            sys.exit(f"{' '.join(command)} failed: {result.stderr}")
    return statistics.median(times), min(times), max(times)


def main():
    qxcam, path_file, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    knots = knot_distances(qxcam, path_file)
    print(f"{'frames':>10} {'loops':>6} {'command':<8} {'median s':>9} {'range s':>15} "
          f"{'ns/frame':>9}")
    for frames in SIZES:
        folder = os.path.join(work, str(frames))
        os.makedirs(os.path.join(folder, "base"), exist_ok=True)
        base, loops = write_run(os.path.join(folder, "base"), "run", frames, knots, path_file, 1)
        med, lo, hi = median_seconds([qxcam, "report", base])
        print(f"{frames:>10} {loops:>6} {'report':<8} {med:>9.3f} {lo:>7.3f}-{hi:<7.3f} "
              f"{med / frames * 1e9:>9.0f}")


if __name__ == "__main__":
    main()
