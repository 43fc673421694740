#!/usr/bin/env python3
"""How `qxcam report` compares with a plain streaming parse of its input.

Writes runs of 1 000 000 and 10 000 000 frames in the viewer's columns
(73 bytes a row, 730 MB at 10 M frames: the distance as the viewer writes
it, the shortest text of the double) over the sample flight, with the
stats JSON that names the path, then runs `qxcam report` on each and the
reference parse (qxcam_csv_reference: the frame_ms, distance and loop
fields of every row with std::from_chars, nothing else) three times each,
and prints the median time, the peak resident memory (GNU time's), and
the ratios: the report's time to the parse's, and its memory to the
file's size.

    report_speed.py QXCAM REFERENCE SAMPLE_PATH_FILE WORK_FOLDER [FRAMES...]
"""

import json
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from analysis_speed import knot_distances  # noqa: E402

SIZES = (1_000_000, 10_000_000)
REPETITIONS = 3
SPEED = 600.0


def write_run(folder, frames, knots, path_file):
    """A run with a frame time per segment and some noise, written in pieces."""
    name = f"run-{frames}"
    csv_file = os.path.join(folder, name + ".csv")
    if os.path.exists(csv_file):
        return csv_file
    length = knots[-1]
    rng = random.Random(frames)
    base = [0.6 + 0.05 * s for s in range(len(knots) - 1)]
    distance = t = 0.0
    segment = 0
    rows = []
    with open(csv_file + ".part", "w") as f:
        f.write("frame,time,frame_ms,vertices,faces,draw_calls,gpu_ms,distance,loop,segment\n")
        for i in range(frames):
            loop = int(distance // length)
            along = distance - loop * length
            while segment + 1 < len(base) and along >= knots[segment + 1]:
                segment += 1
            while segment > 0 and along < knots[segment]:
                segment -= 1
            ms = base[segment] * (1.0 + 0.05 * rng.random())
            t += ms / 1000.0
            rows.append(f"{i + 1},{t:.9f},{ms:.6f},50000,60000,36,,{distance!r},{loop},"
                        f"{segment}\n")
            if len(rows) == 100_000:
                f.write("".join(rows))
                rows.clear()
            distance += SPEED * ms / 1000.0
        f.write("".join(rows))
    os.replace(csv_file + ".part", csv_file)
    doc = {"schema": 1, "program": "report_speed", "version": "1",
           "runs": [{"run": 1, "frames_csv": name + ".csv",
                     "provenance": {"path": {"name": "sample", "file": os.path.abspath(path_file)},
                                    "speed": SPEED}}]}
    with open(os.path.join(folder, name + ".json"), "w") as f:
        json.dump(doc, f)
    return csv_file


def measure(command):
    """The median wall time and the largest peak resident size (bytes) of
    REPETITIONS runs, the size as GNU time reads it for the command alone
    (not for a copy of this process, which a child starts as)."""
    times, peaks = [], []
    for _ in range(REPETITIONS):
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *command],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        times.append(time.perf_counter() - start)
        if result.returncode != 0:
            sys.exit(f"{' '.join(command)} failed: {result.stderr}")
        peaks.append(int(result.stderr.strip().splitlines()[-1]) * 1024)
    return statistics.median(times), max(peaks)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    qxcam, reference, path_file, folder = sys.argv[1:5]
    sizes = [int(n) for n in sys.argv[5:]] or SIZES
    os.makedirs(folder, exist_ok=True)
    knots = knot_distances(qxcam, path_file)
    print(f"{'frames':>11} {'file':>9} {'report':>9} {'memory':>9} {'parse':>9} {'memory':>9}"
          f" {'time ratio':>11} {'memory/file':>12}")
    for frames in sizes:
        csv_file = write_run(folder, frames, knots, path_file)
        size = os.path.getsize(csv_file)
        report_s, report_rss = measure([qxcam, "report", csv_file, "--json",
                                        os.path.join(folder, "report.json")])
        parse_s, parse_rss = measure([reference, csv_file])
        mb = 1e6
        print(f"{frames:>11,} {size / mb:>6.0f} MB {report_s:>7.2f} s {report_rss / mb:>6.0f} MB"
              f" {parse_s:>7.2f} s {parse_rss / mb:>6.0f} MB {report_s / parse_s:>10.2f}x"
              f" {report_rss / size:>11.2f}x")


if __name__ == "__main__":
    main()
