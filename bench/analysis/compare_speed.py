#!/usr/bin/env python3
"""qxcam compare beside a pandas and SciPy script that does less
(reference_compare.py: per-loop medians per segment, Mann-Whitney U and
Kolmogorov-Smirnov; no interval, no Holm, no levels), at several sizes and
loop counts, in one run.

The runs are the simulated host's (tests/analysis/sim_host.cpp): one run a
side of about N frames, its loops as many as the speed makes (a loop is
about 160,000 / speed frames). Each command runs three times; the table
gives the medians, their ratio, and the peak memory of each (GNU time's
maximum resident set) beside the size of the two input files.

    compare_speed.py QXCAM SIM_HOST SAMPLE_PATH WORK
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

REPETITIONS = 3
HERE = os.path.dirname(os.path.abspath(__file__))
# (frames a run, speed): loops a run follow from the speed.
CASES = [(10_000, 600), (1_000_000, 6), (1_000_000, 60), (1_000_000, 600), (2_000_000, 600),
         (10_000_000, 60), (10_000_000, 600)]


def frames_per_loop(speed):
    # The sample loop is 1589 units; the host's frames take about 10 ms.
    return 1589.238 / (speed * 0.0099)


def timed(command):
    """Median wall seconds and the largest peak memory (kB) of the runs."""
    seconds, peaks = [], []
    for _ in range(REPETITIONS):
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        seconds.append(time.perf_counter() - start)
        if result.returncode not in (0, 1, 3):
            sys.exit(f"{' '.join(command)} failed: {result.stderr}")
        peaks.append(int(result.stderr.strip().splitlines()[-1]))
    return statistics.median(seconds), max(peaks)


def main():
    qxcam, sim, sample, work = sys.argv[1:5]
    print(f"{'frames a run':>12} {'loops':>6} {'input MB':>9} {'compare s':>10} {'script s':>9} "
          f"{'ratio':>6} {'compare MB':>11} {'script MB':>10} {'memory/input':>13}")
    for frames, speed in CASES:
        folder = os.path.join(work, f"{frames}-{speed}")
        shutil.rmtree(folder, ignore_errors=True)
        loops = max(1, round(frames / frames_per_loop(speed)))
        csv = {}
        for side, number, extra in (("base", 1, []), ("new", 2, ["--effect", "3:1.1"])):
            os.makedirs(os.path.join(folder, side))
            csv[side] = os.path.join(folder, side, "run.csv")
            subprocess.run([sim, "--path", sample, "--csv", csv[side], "--run", str(number),
                            "--loops", str(loops), "--speed", str(speed), *extra], check=True)
        with open(csv["base"]) as f:
            written = sum(1 for _ in f) - 1
        size = sum(os.path.getsize(c) for c in csv.values()) / 1e6
        ours, our_kb = timed([qxcam, "compare", csv["base"], csv["new"]])
        script, script_kb = timed([sys.executable, os.path.join(HERE, "reference_compare.py"),
                                   csv["base"], csv["new"]])
        print(f"{written:>12,} {loops:>6} {size:>9.0f} {ours:>10.2f} {script:>9.2f} "
              f"{ours / script:>5.2f}x {our_kb / 1e3:>11.0f} {script_kb / 1e3:>10.0f} "
              f"{our_kb / 1e3 / size:>12.2f}x", flush=True)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
