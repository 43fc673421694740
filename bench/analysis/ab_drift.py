#!/usr/bin/env python3
"""What a machine that drifts does to a comparison, taken two ways.

BASE and NEW are the same headless viewer run, so every verdict but "same"
or "unknown" is false. A CPU hog (two busy processes on the two processors
the viewer is pinned to) stands for the neighbour that slows a shared
machine down part of the way:

  A then B   all BASE runs first, then all NEW runs with the hog running;
             `qxcam compare` of the two folders.
  ab         `qxcam ab` with the same runs interleaved (BASE NEW NEW BASE);
             the hog starts when half the runs are done.

Prints both verdicts, the overall change each saw, the bins each called
slower or faster, and the spread the pairing removed.

    ab_drift.py QXCAM VIEWER WORK_FOLDER [ROUNDS]
"""

import json
import os
import shutil
import subprocess
import sys
import time

LOOPS, SPEED, SIZE = 3, 600, "320x180"
HOG_LIMIT_SECONDS = 900  # the hog ends by itself should this script die
CPUS = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
ENV = dict(os.environ, LP_NUM_THREADS="2")


def words(viewer, csv):
    return ["taskset", "-c", CPUS, viewer, "--headless", "--path", "sample", "--loops",
            str(LOOPS), "--speed", str(SPEED), "--size", SIZE, "--frames-csv", csv,
            "--stats-json", csv + ".json"]


def host(viewer):
    return " ".join(f"'{w}'" if "{" not in w else w for w in words(viewer, "{csv}"))


class Hog:
    """Two busy processes on the viewer's processors, ended by stop() (or
    their limit)."""

    def __init__(self):
        self.processes = []

    def start(self):
        spin = f"import time\nend = time.time() + {HOG_LIMIT_SECONDS}\nwhile time.time() < end: pass"
        for _ in range(2):
            self.processes.append(
                subprocess.Popen(["taskset", "-c", CPUS, sys.executable, "-c", spin]))

    def stop(self):
        for p in self.processes:
            p.kill()
            p.wait()
        self.processes = []


def fly(viewer, csv):
    subprocess.run(words(viewer, csv), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=ENV)


def summary(doc):
    decided = [f"{b['segment']}: {b['verdict']}" for b in doc["bins"]
               if b["verdict"] in ("slower", "faster")]
    o = doc["overall"]
    return (f"verdict {doc['verdict']}; overall {100 * (o['ratio'] - 1):+.1f} % "
            f"({100 * (o['ci'][0] - 1):+.1f} .. {100 * (o['ci'][1] - 1):+.1f} %), "
            f"{o['verdict']}; slower or faster: {', '.join(decided) or 'none'}")


def main():
    qxcam, viewer, work = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    shutil.rmtree(work, ignore_errors=True)
    hog = Hog()
    try:
        # A then B: the hog runs while NEW flies.
        sequential = os.path.join(work, "a-then-b")
        for side in ("base", "new"):
            os.makedirs(os.path.join(sequential, side))
            if side == "new":
                hog.start()
            for r in range(2 * rounds):
                fly(viewer, os.path.join(sequential, side, f"run-{r + 1}.csv"))
            hog.stop()
        plain = subprocess.run([qxcam, "compare", os.path.join(sequential, "base"),
                                os.path.join(sequential, "new"), "--json", "-"],
                               capture_output=True, text=True)
        # ab: the hog starts halfway through.
        folder = os.path.join(work, "ab")
        ab = subprocess.Popen([qxcam, "ab", "--base", host(viewer), "--new", host(viewer),
                               "--rounds", str(rounds), "-o", folder, "--json", "-"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              env=ENV)
        while ab.poll() is None:
            done = sum(len([n for n in os.listdir(os.path.join(folder, s)) if n.endswith(".csv")])
                       for s in ("base", "new") if os.path.isdir(os.path.join(folder, s)))
            if done >= 2 * rounds and not hog.processes:
                hog.start()
            time.sleep(0.5)
        out = ab.stdout.read()
    finally:
        hog.stop()
    paired = json.loads(out)
    print(f"{rounds} rounds of runs of {LOOPS} loops (speed {SPEED}, {SIZE}, on processors "
          f"{CPUS}); the hog: 2 busy processes there")
    print(f"  A then B, compare (exit {plain.returncode}): {summary(json.loads(plain.stdout))}")
    print(f"  interleaved, ab  (exit {ab.returncode}): {summary(paired)}")
    print(f"  the pairing removed {100 * paired['spread']['removed']:.0f} % of the spread "
          f"(per pair {100 * paired['spread']['paired']:.1f} %, "
          f"unpaired {100 * paired['spread']['unpaired']:.1f} %)")


if __name__ == "__main__":
    main()
