#!/usr/bin/env python3
"""How often qxcam ab and compare are wrong, over many simulated machines.

Each experiment flies the simulated host (tests/analysis/sim_host.cpp) as a
user would: `qxcam ab` with it as both commands, or `qxcam compare` of
folders of its runs. The host's machine has a level per run, per loop, per
segment of a loop and per frame, and in the scenarios that say so a drift
and a CPU hog; every seed is another machine. Where BASE and NEW are the
same (A/A) every "slower" or "faster" is a false alarm and the true ratio
of every bin is 1; with a planted effect the planted segment's true ratio
is the effect and every other's 1.

Prints, per scenario: the experiments; the share with a false alarm (any
bin or the overall called slower or faster where the truth is 1) with its
95 % interval (Wilson); the share of intervals holding the true ratio;
for a planted effect the share of experiments that found it; and the
rounds ab flew on average.

    monte_carlo.py QXCAM SIM_HOST SAMPLE_PATH WORK [EXPERIMENTS] [JOBS]
"""

import concurrent.futures
import json
import math
import os
import shutil
import subprocess
import sys

# The simulated machine of every scenario is the host's own: runs of 6
# loops at speed 600, a level per run (2 %), per loop (3 %), per loop on a
# segment (4 %), per frame (10 %), 0.3 % of frames 2 to 4 times as long;
# where it says so a drift of 2 % a minute and a hog that makes frames 30 %
# longer for 30 % of the experiment.
LOOPS = 6
DRIFT = ["--drift", "0.02", "--hog-share", "0.3", "--hog-factor", "1.3"]
PLANTED_SEGMENT, PLANTED = 3, 1.1

SCENARIOS = [
    # name, kind, rounds or runs a side, host options, NEW's options, ab options
    ("ab A/A, 3 rounds, drift and hog", "ab", 3, DRIFT, [], []),
    ("ab A/A, 2 rounds", "ab", 2, [], [], []),
    ("ab A/A, --until-decided 2..16 rounds, drift and hog", "ab", 2, DRIFT, [],
     ["--until-decided", "--max-rounds", "16"]),
    ("ab, 10 % on segment 3, 6 rounds", "ab", 6, [],
     ["--effect", f"{PLANTED_SEGMENT}:{PLANTED}"], []),
    ("ab, 10 % on segment 3, 6 rounds, drift and hog", "ab", 6, DRIFT,
     ["--effect", f"{PLANTED_SEGMENT}:{PLANTED}"], []),
    ("ab, 10 % on segment 3, --until-decided 2..16, --segments 3", "ab", 2, DRIFT,
     ["--effect", f"{PLANTED_SEGMENT}:{PLANTED}"],
     ["--until-decided", "--max-rounds", "16", "--segments", str(PLANTED_SEGMENT)]),
    ("compare A/A, 3 runs a side interleaved", "interleaved", 3, [], [], []),
    ("compare A/A, 3 runs a side, BASE then NEW, drift 6 % a minute", "sequential", 3,
     ["--drift", "0.06"], [], []),
    ("compare A/A, 1 run a side (run level not in the interval)", "interleaved", 1, [], [], []),
]


def wilson(k, n):
    if n == 0:
        return (math.nan, math.nan)
    z = 1.959963984540054
    p = k / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n)
    return (centre - half, centre + half)


def host(sim, sample, seed, extra):
    words = [sim, "--path", sample, "--csv", "{csv}", "--run", "{run}", "--seed", str(seed),
             "--loops", str(LOOPS), *extra]
    return " ".join(f"'{w}'" if "{" not in w else w for w in words)


def experiment(qxcam, sim, sample, work, scenario, seed):
    name, kind, count, extra, planted, options = scenario
    folder = os.path.join(work, f"{SCENARIOS.index(scenario)}-{seed}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # A path file of its own: ab draws its pictures through the camera
    # library, which opens the file for itself alone.
    sample = shutil.copy(sample, os.path.join(folder, "sample.quorFlyCam"))
    try:
        if kind == "ab":
            result = subprocess.run(
                [qxcam, "ab", "--base", host(sim, sample, seed, extra), "--new",
                 host(sim, sample, seed, extra + planted), "--rounds", str(count), "-o",
                 os.path.join(folder, "ab"), "--json", "-", *options],
                capture_output=True, text=True)
        else:
            # Run numbers place the runs in the machine's time: interleaved
            # BASE 1, 3, 5 and NEW 2, 4, 6; sequential BASE 1..n, NEW n+1..2n.
            for side in ("base", "new"):
                os.makedirs(os.path.join(folder, side))
            for r in range(count):
                numbers = ((2 * r + 1, 2 * r + 2) if kind == "interleaved"
                           else (r + 1, count + r + 1))
                for side, number, more in (("base", numbers[0], []),
                                           ("new", numbers[1], planted)):
                    subprocess.run(
                        [sim, "--path", sample, "--csv",
                         os.path.join(folder, side, f"run-{number}.csv"), "--run", str(number),
                         "--seed", str(seed), "--loops", str(LOOPS), "--span-runs",
                         str(2 * count), *extra, *more], check=True)
            result = subprocess.run(
                [qxcam, "compare", os.path.join(folder, "base"), os.path.join(folder, "new"),
                 "--json", "-"], capture_output=True, text=True)
        if result.returncode not in (0, 1, 3):
            sys.exit(f"{name}, seed {seed}: {result.stderr}")
        return json.loads(result.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def summarise(scenario, docs):
    name, kind, count, extra, planted, options = scenario
    truth = {PLANTED_SEGMENT: PLANTED} if planted else {}
    alarms = found = covered = intervals = 0
    rounds = []
    for doc in docs:
        false_alarm = False
        for b in doc["bins"] + [doc["overall"]]:
            segment = b.get("segment", -1)
            loud = b["verdict"] in ("slower", "faster")
            if segment in truth:
                found += b["verdict"] == "slower"
            elif loud and not (planted and segment == -1):
                false_alarm = True
            if planted and segment == -1:
                continue  # the planted change moves the overall by an amount not known here
            lo, hi = b["ci"]
            if lo is None or hi is None:
                continue
            intervals += 1
            covered += lo <= truth.get(segment, 1.0) <= hi
        alarms += false_alarm
        rounds.append(doc.get("rounds", 0))
    n = len(docs)
    lo, hi = wilson(alarms, n)
    line = (f"{name}: {n} experiments; false alarm in {alarms} ({alarms / n:.1%}, "
            f"95 % {lo:.1%}..{hi:.1%}); intervals holding the truth {covered}/{intervals} "
            f"({covered / max(intervals, 1):.1%})")
    if planted:
        line += f"; planted change found in {found} ({found / n:.1%})"
    if kind == "ab":
        line += f"; rounds {sum(rounds) / n:.1f} on average"
    print(line, flush=True)


def main():
    qxcam, sim, sample, work = sys.argv[1:5]
    experiments = int(sys.argv[5]) if len(sys.argv) > 5 else 400
    jobs = int(sys.argv[6]) if len(sys.argv) > 6 else 4
    os.makedirs(work, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for scenario in SCENARIOS:
            docs = list(pool.map(lambda seed: experiment(qxcam, sim, sample, work, scenario, seed),
                                 range(1, experiments + 1)))
            summarise(scenario, docs)


if __name__ == "__main__":
    main()
