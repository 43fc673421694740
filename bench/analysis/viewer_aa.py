#!/usr/bin/env python3
"""qxcam ab of the headless viewer against itself, and against itself with
busy work on one segment: the verdicts on a real machine.

Runs EXPERIMENTS A/A experiments of ROUNDS rounds (runs of LOOPS loops at
speed 600, 320x180, the renderer on two threads and the process on two
processors), then one with --load-segment. Prints the experiments that
called anything slower or faster (every one is false), the share of the
intervals that hold 1, the spread at each level (from ab's JSON: between
run pairs beyond their loops, and between the loop pairs of one, per
segment and overall), the rounds a 5 % change would need at that spread
(as ab estimates them: the interval clear of the 2 % threshold and a test
at 0.01 over 16 finding it with 80 % power), and what the busy segment
gave.

    viewer_aa.py QXCAM VIEWER WORK [EXPERIMENTS] [ROUNDS] [LOOPS]
"""

import json
import math
import os
import shutil
import statistics
import subprocess
import sys

from scipy import stats

SPEED, SIZE, LOAD_SEGMENT, LOAD_MS = 600, "320x180", 3, 2
CPUS = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
ENV = dict(os.environ, LP_NUM_THREADS="2")


def host(viewer, loops, *extra):
    words = ["taskset", "-c", CPUS, viewer, "--headless", "--path", "sample", "--loops",
             str(loops), "--speed", str(SPEED), "--size", SIZE, *extra, "--frames-csv", "{csv}",
             "--stats-json", "{csv}.json"]
    return " ".join(f"'{w}'" if "{" not in w else w for w in words)


def ab(qxcam, viewer, folder, rounds, loops, *extra):
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([qxcam, "ab", "--base", host(viewer, loops), "--new",
                             host(viewer, loops, *extra), "--rounds", str(rounds), "-o", folder,
                             "--json", "-"], capture_output=True, text=True, env=ENV)
    if result.returncode not in (0, 1, 3):
        sys.exit(result.stderr)
    return json.loads(result.stdout)


def rounds_for(change, between, within, loops, tests=16, alpha=0.01, threshold=0.02):
    """The least rounds (two run pairs each) that decide `change` at this
    spread, by ab's rule."""
    variance = between**2 + within**2 / loops
    effect = math.log1p(change)
    for rounds in range(2, 1001):
        pairs = 2 * rounds
        se, df = math.sqrt(variance / pairs), pairs - 1
        if (stats.t.isf(0.025, df) * se <= effect - math.log1p(threshold)
                and (stats.t.isf(alpha / tests / 2, df) + stats.t.isf(0.2, df)) * se <= effect):
            return rounds
    return math.inf


def main():
    qxcam, viewer, work = sys.argv[1:4]
    experiments = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    loops = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    alarms = covered = intervals = 0
    between = {}
    within = {}
    for k in range(experiments):
        doc = ab(qxcam, viewer, os.path.join(work, f"aa-{k}"), rounds, loops)
        bins = doc["bins"] + [doc["overall"]]
        alarms += any(b["verdict"] in ("slower", "faster") for b in bins)
        for b in bins:
            name = b.get("segment", "overall")
            if b["ci"][0] is not None:
                intervals += 1
                covered += b["ci"][0] <= 1.0 <= b["ci"][1]
            if b["spread"]["between"] is not None:
                between.setdefault(name, []).append(b["spread"]["between"])
                within.setdefault(name, []).append(b["spread"]["within"])
        print(f"  A/A {k + 1}: verdict {doc['verdict']}, overall "
              f"{100 * (doc['overall']['ratio'] - 1):+.1f} %", flush=True)
    print(f"{experiments} A/A experiments of {rounds} rounds of runs of {loops} loops: false "
          f"alarm in {alarms}; intervals holding 1: {covered}/{intervals} "
          f"({covered / max(intervals, 1):.1%})")
    # The spreads pooled over the experiments (root mean square).
    rms = {n: (math.sqrt(statistics.mean(v * v for v in between[n])),
               math.sqrt(statistics.mean(v * v for v in within[n]))) for n in between}
    segments = [n for n in rms if n != "overall"]
    need = {n: rounds_for(0.05, *rms[n], loops) for n in rms}
    per_loop = sorted(rms[n][1] / math.sqrt(2) for n in segments)
    per_run = sorted(rms[n][0] / math.sqrt(2) for n in segments)
    print(f"spread per loop within a run (a pair's / sqrt 2): overall "
          f"{100 * rms['overall'][1] / math.sqrt(2):.1f} %, segments median "
          f"{100 * statistics.median(per_loop):.1f} % ({100 * per_loop[0]:.1f}..{100 * per_loop[-1]:.1f})")
    print(f"spread between runs beyond their loops: overall "
          f"{100 * rms['overall'][0] / math.sqrt(2):.1f} %, segments median "
          f"{100 * statistics.median(per_run):.1f} % ({100 * per_run[0]:.1f}..{100 * per_run[-1]:.1f})")
    seg_need = sorted(need[n] for n in segments)
    print(f"rounds a 5 % change needs (runs of {loops} loops): overall {need['overall']}, one "
          f"segment median {statistics.median(seg_need)} ({seg_need[0]}..{seg_need[-1]})")
    doc = ab(qxcam, viewer, os.path.join(work, "load"), rounds, loops, "--load-segment",
             str(LOAD_SEGMENT), "--load-ms", str(LOAD_MS))
    b = doc["bins"][LOAD_SEGMENT]
    others = [x["segment"] for x in doc["bins"]
              if x["verdict"] in ("slower", "faster") and x["segment"] != LOAD_SEGMENT]
    print(f"--load-segment {LOAD_SEGMENT} --load-ms {LOAD_MS}: {b['verdict']}, "
          f"{100 * (b['ratio'] - 1):+.1f} % ({100 * (b['ci'][0] - 1):+.1f} .. "
          f"{100 * (b['ci'][1] - 1):+.1f} %); other segments slower or faster: {others or 'none'}")


if __name__ == "__main__":
    main()
