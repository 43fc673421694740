#!/usr/bin/env python3
"""How much the headless viewer's per-loop figures vary, set up several ways.

Each way flies the sample path in runs of LOOPS loops, two viewers side by
side (each on its own copy of the path file), and from every run's frames
CSV takes the median frame time of each segment in each loop. Per segment:

  within   the coefficient of variation (sd / mean) of those per-loop
           medians within a run, averaged over the runs;
  between  the coefficient of variation of the runs' means of them.

Printed per way: the median over the segments (and their range), the loops
a side that a 5 % change on one segment would then need (two-sided test at
0.01 after Holm over the segments, 80 % power, from the within-run spread
alone) and the runs a side that the between-run spread asks for, the fewest
frames a segment had in a loop, the mean frame time, and how busy the
machine was meanwhile: the load average, and the processors busy with other
work than these viewers (from /proc/stat).

    viewer_noise.py VIEWER PATH_FILE WORK [--ways a,b] [--runs N] [--loops L]
                    [--size WxH] [--speed-quiet S]

The ways:
  before      the viewer as it ran before its benchmark set-up: Mesa's own
              rasteriser thread count, not pinned, the one warm-up pass
              (--raster-threads driver --cpus none --warmup-seconds 0), speed
              600
  two-cores   LP_NUM_THREADS=2 pinned to two processors, no warm-up frames,
              speed 600
  quiet-600   the viewer's defaults at speed 600
  unpinned-600  the same, not pinned (--cpus none)
  quiet       the viewer's defaults at --speed-quiet (default 150)
  unpinned    the same, not pinned
"""

import argparse
import csv
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

NO_SETUP = ["--warmup-seconds", "0", "--segment-frames", "0"]
WAYS = {
    "before": (["--raster-threads", "driver", "--cpus", "none", *NO_SETUP], 600.0),
    "two-cores": (["--raster-threads", "2", "--cpus", "auto", *NO_SETUP], 600.0),
    "quiet-600": ([], 600.0),
    "unpinned-600": (["--cpus", "none"], 600.0),
    "quiet": ([], None),
    "unpinned": (["--cpus", "none"], None),
}
Z_POWER = statistics.NormalDist().inv_cdf(0.8)


def busy_ticks():
    """(busy, total) jiffies of the whole machine so far."""
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:]]
    idle = fields[3] + fields[4]
    return sum(fields) - idle, sum(fields)


def per_loop_medians(csv_file):
    """{segment: [median of each loop]} and the fewest frames a segment had
    in a loop, over the loops the run flew whole."""
    frames = {}
    with open(csv_file) as f:
        for row in csv.DictReader(f):
            frames.setdefault((int(row["loop"]), int(row["segment"])), []).append(
                float(row["frame_ms"]))
    loops = sorted({loop for loop, _ in frames})
    segments = sorted({segment for _, segment in frames})
    medians = {s: [statistics.median(frames[(l, s)]) for l in loops if (l, s) in frames]
               for s in segments}
    fewest = min(len(frames.get((l, s), [])) for l in loops for s in segments)
    return medians, fewest


def cv(values):
    return statistics.stdev(values) / statistics.mean(values)


def needed(spread, segments, change=0.05, alpha=0.01):
    """Samples a side for a two-sided test at alpha / segments to find a
    change of `change` with 80 % power, given the samples' spread (sd of the
    log, about the coefficient of variation)."""
    z = statistics.NormalDist().inv_cdf(1.0 - alpha / segments / 2.0)
    effect = abs(math.log(1.0 + change))
    return 2.0 * ((z + Z_POWER) * spread / effect) ** 2


def fly_way(name, extra, speed, args, work):
    # Absolute: the viewer takes a path without "/" in front for a path's name.
    folder = os.path.join(os.path.abspath(work), name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    files = []
    ours = 0.0
    start_load = os.getloadavg()[0]
    busy0, total0 = busy_ticks()
    wall0 = time.time()
    for pair in range(0, args.runs, 2):
        started = []
        for k in range(pair, min(pair + 2, args.runs)):
            tag = f"run-{k + 1}"
            path = os.path.join(folder, tag + ".quorFlyCam")
            shutil.copyfile(args.path_file, path)
            csv_file = os.path.join(folder, tag + ".csv")
            command = [args.viewer, "--headless", "--path", path, "--loops", str(args.loops),
                       "--speed", f"{speed:g}", "--size", args.size, "--frames-csv", csv_file,
                       "--stats-json", csv_file + ".json", *extra]
            env = dict(os.environ)
            if name == "before":
                env.pop("LP_NUM_THREADS", None)
            log = open(os.path.join(folder, tag + ".log"), "w")
            started.append((subprocess.Popen(command, stdout=log, stderr=log, env=env), log))
            files.append(csv_file)
        for process, log in started:
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            ours += usage.ru_utime + usage.ru_stime
            log.close()
            if process.returncode != 0:
                sys.exit(f"{name}: a viewer failed; see {log.name}")
    seconds = time.time() - wall0
    busy1, total1 = busy_ticks()
    processors = os.cpu_count() or 1
    busy_cores = (busy1 - busy0) / max(total1 - total0, 1) * processors
    other_cores = max(0.0, busy_cores - ours / seconds)
    runs = [per_loop_medians(f) for f in files]
    segments = sorted(runs[0][0])
    within = [statistics.mean(cv(r[0][s]) for r in runs) for s in segments]
    between = [cv([statistics.mean(r[0][s]) for r in runs]) for s in segments]
    all_ms = []
    for f in files:
        with open(f) as handle:
            all_ms.extend(float(row["frame_ms"]) for row in csv.DictReader(handle))
    return {
        "name": name, "speed": speed, "segments": len(segments),
        "within": within, "between": between,
        "fewest": min(r[1] for r in runs), "mean_ms": statistics.mean(all_ms),
        "load": (start_load, os.getloadavg()[0]), "other_cores": other_cores,
        "seconds": seconds,
    }


def percent_range(values):
    return (f"{100 * statistics.median(values):.1f} % "
            f"({100 * min(values):.1f}-{100 * max(values):.1f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("viewer")
    parser.add_argument("path_file")
    parser.add_argument("work")
    parser.add_argument("--ways", default=",".join(WAYS))
    parser.add_argument("--runs", type=int, default=4)
    parser.add_argument("--loops", type=int, default=12)
    parser.add_argument("--size", default="320x180")
    parser.add_argument("--speed-quiet", type=float, default=150.0)
    args = parser.parse_args()
    if args.runs < 2 or args.loops < 2:
        sys.exit("--runs and --loops must be 2 or more")
    print(f"{args.runs} runs of {args.loops} loops a way, two viewers side by side, "
          f"{args.size}, on {os.cpu_count()} processors")
    print(f"{'way':<12} {'speed':>5} {'within a run':>22} {'between runs':>22} "
          f"{'loops':>6} {'runs':>5} {'fewest':>6} {'ms':>6}  machine")
    for name in args.ways.split(","):
        if name not in WAYS:
            sys.exit(f"no way {name}; the ways are {', '.join(WAYS)}")
        extra, speed = WAYS[name]
        r = fly_way(name, extra, speed or args.speed_quiet, args, args.work)
        print(f"{r['name']:<12} {r['speed']:>5g} {percent_range(r['within']):>22} "
              f"{percent_range(r['between']):>22} "
              f"{needed(statistics.median(r['within']), r['segments']):>6.0f} "
              f"{needed(statistics.median(r['between']), r['segments']):>5.0f} "
              f"{r['fewest']:>6} {r['mean_ms']:>6.2f}  load {r['load'][0]:.1f} to "
              f"{r['load'][1]:.1f}, {r['other_cores']:.1f} processors busy with other work, "
              f"{r['seconds']:.0f} s", flush=True)


if __name__ == "__main__":
    main()
