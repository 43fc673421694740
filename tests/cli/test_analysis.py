#!/usr/bin/env python3
"""Runs qxcam report, compare and ab as a user would and checks what they say.

The groups of cases are unittest classes; ctest runs one class per test:

    test_analysis.py CompareTests

Most runs are made here: frames flown along the sample flight's chords by a
model of frame times (each segment its own time, a spread from loop to
loop), written as the viewer writes them, with the stats JSON that names
their path. The end-to-end group flies the real viewer headless.

Others fly the simulated host (tests/analysis/sim_host.cpp), a machine
with a level per run, loop, segment and frame, a drift and a hog, through
ab and compare as a user would.

Environment: QXCAM_TOOL (the qxcam executable), QXCAM_SAMPLE_FLIGHT (the
sample path file), QXCAM_SIM_HOST (the simulated host), QXCAM_VIEWER
(qxcam-viewer, for the end-to-end group).
"""

import csv
import json
import math
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from tool_cases import TOOL, check_refused, run

SAMPLE = os.environ.get("QXCAM_SAMPLE_FLIGHT", "")
VIEWER = os.environ.get("QXCAM_VIEWER", "")
SIM_HOST = os.environ.get("QXCAM_SIM_HOST", "")

HEADER = b"FLY CAM PATH (1.0.0.0000)\0"
CSV_HEADER = "frame,time,frame_ms,vertices,faces,draw_calls,distance,loop,segment"


def fnv1a64(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) % (1 << 64)
    return f"fnv1a64:{h:016x}"


def knot_distances(path_file):
    """The distance of each knot along the chords, as the camera sums it."""
    with open(path_file, "rb") as f:
        data = f.read()
    assert data[:26] == HEADER
    (count,) = struct.unpack_from("<i", data, 26)
    points = [struct.unpack_from("<3f", data, 30 + 24 * k) for k in range(count)]
    distances = [0.0]
    for a, b in zip(points, points[1:]):
        distances.append(distances[-1] + math.dist(a, b))
    return distances


class Flight:
    """A model of a run over the loop: segment s takes base[s] ms a frame,
    times the loop's own factor and a little frame-to-frame noise."""

    def __init__(self, path_file, speed=600.0):
        self.knots = knot_distances(path_file)
        self.length = self.knots[-1]
        self.speed = speed
        self.segments = len(self.knots) - 1
        self.base = [8.0 + 4.0 * math.sin(1.3 * s) ** 2 for s in range(self.segments)]

    def segment_at(self, along):
        for s in range(self.segments):
            if along < self.knots[s + 1]:
                return s
        return self.segments - 1

    def frames(self, loops, seed, slow=None, loop_spread=0.03, drift=0.0, spikes=None):
        """(frame_ms, distance, loop, segment) of each frame. `slow` maps a
        segment to a factor; `drift` slows every frame by that share per
        second of the run; `spikes` maps a segment to the share of its
        frames that take four times as long."""
        rng = random.Random(seed)
        factors = [1.0 + rng.gauss(0.0, loop_spread) for _ in range(loops)]
        out = []
        distance = 0.0
        seconds = 0.0
        while distance < loops * self.length:
            loop = int(distance // self.length)
            along = distance - loop * self.length
            s = self.segment_at(along)
            ms = self.base[s] * factors[loop] * (1.0 + rng.gauss(0.0, 0.02))
            ms *= (slow or {}).get(s, 1.0) * (1.0 + drift * seconds)
            if rng.random() < (spikes or {}).get(s, 0.0):
                ms *= 4.0
            out.append((ms, distance, loop, s))
            distance += self.speed * ms / 1000.0
            seconds += ms / 1000.0
        return out


def write_run(folder, name, frames, path_file=None, speed=600.0, renderer="llvmpipe (LLVM 15)",
              columns="viewer"):
    """Writes NAME.csv (the viewer's columns, or only the kernel's) and, with
    a path file, the stats JSON NAME.json that names it."""
    os.makedirs(folder, exist_ok=True)
    csv_file = os.path.join(folder, name + ".csv")
    with open(csv_file, "w") as f:
        if columns == "viewer":
            f.write(CSV_HEADER + "\n")
        else:
            f.write("frame,time,frame_ms,vertices,faces,draw_calls\n")
        t = 0.0
        for i, (ms, distance, loop, segment) in enumerate(frames):
            t += ms / 1000.0
            row = f"{i + 1},{t:.9f},{ms:.6f},1000,2000,30"
            if columns == "viewer":
                row += f",{distance!r},{loop},{segment}"
            f.write(row + "\n")
    if path_file:
        with open(path_file, "rb") as f:
            digest = fnv1a64(f.read())
        doc = {
            "schema": 1,
            "program": "qxcam-viewer",
            "version": "1.0.0",
            "runs": [
                {
                    "run": 1,
                    "frames_csv": name + ".csv",
                    "summary": {},
                    "provenance": {
                        "path": {"name": "sample", "file": os.path.abspath(path_file),
                                 "hash": digest},
                        "speed": speed,
                        "renderer": {"renderer": renderer, "version": "4.5"},
                        "machine": {"cpu": "test cpu", "os": "Linux"},
                        "frame": {"width": 320, "height": 180, "samples": 4},
                    },
                }
            ],
        }
        with open(os.path.join(folder, name + ".json"), "w") as f:
            json.dump(doc, f)
    return csv_file


class AnalysisTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name
        self.sample = os.path.join(self.tmp, "sample.quorFlyCam")
        shutil.copyfile(SAMPLE, self.sample)
        self.flight = Flight(self.sample)

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.tmp, *names)

    def qxcam(self, *args, status=0):
        """Runs qxcam and checks its exit status (one, or a tuple of those allowed)."""
        result = run(*args)
        allowed = status if isinstance(status, tuple) else (status,)
        self.assertIn(result.returncode, allowed,
                      f"qxcam {' '.join(map(str, args))}:\n{result.stdout}\n{result.stderr}")
        return result

    def json_of(self, *args, status=0):
        return json.loads(self.qxcam(*args, "--json", "-", status=status).stdout)

    def runs(self, side, count, loops, seed, **model):
        """`count` runs of `loops` loops in the folder `side`."""
        for r in range(count):
            frames = self.flight.frames(loops, seed * 100 + r, **model)
            write_run(self.path(side), f"run-{r + 1}", frames, self.sample)
        return self.path(side)

    def sim(self, *extra, seed=1):
        """The simulated host as ab's command (its words quoted)."""
        words = [SIM_HOST, "--path", self.sample, "--csv", "{csv}", "--run", "{run}", "--seed",
                 str(seed), *map(str, extra)]
        return " ".join(f"'{w}'" if "{" not in w else w for w in words)

    def sim_runs(self, side, numbers, *extra, seed=1):
        """Runs of the simulated host in the folder `side`, with the run
        numbers that place them in the machine's time."""
        os.makedirs(self.path(side), exist_ok=True)
        for n in numbers:
            subprocess.run([SIM_HOST, "--path", self.sample, "--csv",
                            self.path(side, f"run-{n}.csv"), "--run", str(n), "--seed", str(seed),
                            *map(str, extra)], check=True)
        return self.path(side)

    def check_changes(self, text):
        """Every row of the table, and the overall, gives the change that its
        two figures make, within their rounding."""
        rows = re.findall(r"^(?:overall\s+|\s*\S+\s+[\d.]+\s+[\d.]+\s+)([\d.]+)(?: ->)?\s+"
                          r"([\d.]+)(?: ms,)?\s+([+-][\d.]+) %", text, re.M)
        self.assertGreater(len(rows), 1, text)
        for base, new, change in rows:
            base, new, change = float(base), float(new), float(change)
            if base == 0.0:
                continue
            slack = 0.051 + 100 * new / base * (0.005 / base + 0.005 / max(new, 0.005))
            self.assertLessEqual(abs((new / base - 1) * 100 - change), slack,
                                 f"{base} -> {new}: {change} %")

    def check_pictures(self, folder, names):
        for name in names:
            with open(os.path.join(folder, name + ".png"), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", name)
            root = ElementTree.parse(os.path.join(folder, name + ".svg")).getroot()
            self.assertTrue(root.tag.endswith("svg"), name)


class ReportTests(AnalysisTestCase):
    def test_report_of_runs_with_their_provenance(self):
        frames = self.flight.frames(3, 1)
        # Two shader compiles at the start: the warm-up.
        frames[0] = (60.0,) + frames[0][1:]
        frames[2] = (45.0,) + frames[2][1:]
        write_run(self.path("runs"), "a", frames, self.sample)
        result = self.qxcam("report", self.path("runs", "a.csv"), "-o", self.path("pictures"),
                            "--markdown", self.path("report.md"))
        self.assertEqual(result.stderr, "")
        text = result.stdout
        with open(self.sample, "rb") as f:
            digest = fnv1a64(f.read())
        for words in ["path       sample (" + digest,
                      "3 loops", "llvmpipe (LLVM 15)", "3 frames left out",
                      "P1 / P0.1", "the kernel's lows", "stutters", "per-loop mean",
                      "segment"]:
            self.assertIn(words, text)
        self.check_pictures(self.path("pictures"), ["frame_time_along_path",
                                                   "frame_time_distribution",
                                                   "frame_time_top_view"])
        with open(self.path("report.md")) as f:
            self.assertIn("| stability |", f.read())

        doc = self.json_of("report", self.path("runs"))
        self.assertEqual(doc["schema"], 1)
        self.assertEqual(doc["warmup"]["frames"], 3)
        self.assertEqual(doc["path"]["bins"], "segments")
        self.assertEqual(len(doc["bins"]), self.flight.segments)
        self.assertEqual(doc["stability"]["loops"], 3)
        kept = [f[0] for f in frames[3:]]
        self.assertEqual(doc["summary"]["frames"], len(kept))
        self.assertAlmostEqual(doc["summary"]["longest_ms"], max(kept), places=5)
        # Per bin, the frames the model put there.
        for b in doc["bins"]:
            expected = [f[0] for f in frames[3:] if f[3] == b["segment"]]
            self.assertEqual(b["frames"], len(expected), b)
            self.assertAlmostEqual(b["worst_ms"], max(expected), places=5)
            self.assertAlmostEqual(b["from"], self.flight.knots[b["segment"]], places=6)

    def test_kernel_and_foreign_csv_placed_by_speed(self):
        frames = self.flight.frames(2, 2)
        write_run(self.path("viewer"), "v", frames, self.sample)
        write_run(self.path("kernel"), "k", frames, columns="kernel")
        with open(self.path("foreign.csv"), "w") as f:
            f.write("Application,MsBetweenPresents\n")
            for ms, *_ in frames:
                f.write(f"game,{ms:.6f}\n")
        viewer = self.json_of("report", self.path("viewer"), "--warmup", "none")
        for args in ([self.path("kernel", "k.csv")],
                     [self.path("foreign.csv"), "--column", "MsBetweenPresents"]):
            with self.subTest(args[0]):
                doc = self.json_of("report", *args, "--path", self.sample, "--speed", "600",
                                   "--warmup", "none")
                self.assertEqual(doc["runs"][0]["distance"], "derived")
                # The frames land in the same segments, give or take the
                # frame on a knot that rounding moves.
                for a, b in zip(doc["bins"], viewer["bins"]):
                    self.assertLessEqual(abs(a["frames"] - b["frames"]), 1)
                    self.assertAlmostEqual(a["median_ms"], b["median_ms"], delta=0.2)

    def test_memory_follows_the_frames_not_loops_times_bins(self):
        # A thousand loops of one frame each, cut into 99,328 bins of 0.016:
        # a slot for every loop in every bin would take some 800 MB.
        with open(self.path("loops1000.csv"), "w") as f:
            f.write("frame_ms,distance,loop\n")
            for loop in range(1000):
                f.write(f"10,{loop * self.flight.length + 100.0!r},{loop}\n")
        peak = subprocess.run(
            [sys.executable, "-c", "import resource, subprocess, sys\n"
             "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)\n"
             "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
             TOOL, "report", self.path("loops1000.csv"), "--path", self.sample, "--bin-length",
             "0.016"], capture_output=True, text=True, timeout=600)
        status, kilobytes = map(int, peak.stdout.split())
        self.assertEqual(status, 0, peak.stderr)
        self.assertLess(kilobytes, 400_000)

    def test_distance_bins_and_unknown_paths(self):
        write_run(self.path("runs"), "a", self.flight.frames(2, 3), self.sample)
        doc = self.json_of("report", self.path("runs"), "--bin-length", "500")
        self.assertEqual(doc["path"]["bins"], "distance")
        self.assertEqual([b["segment"] for b in doc["bins"]], [None] * 4)
        self.assertEqual(doc["bins"][-1]["to"], doc["path"]["length"])
        # Without provenance or --path: the summary alone, and a warning.
        write_run(self.path("bare"), "b", self.flight.frames(1, 4))
        result = self.qxcam("report", self.path("bare", "b.csv"))
        self.assertIn("path       unknown", result.stdout)
        self.assertIn("warning", result.stderr)
        self.assertNotIn(" segment ", result.stdout)


    def test_what_the_input_holds_is_said_in_bounds(self):
        """A loop column at odds with the distance is warned of with its
        count; a huge frame time and a single frame print short."""
        frames = self.flight.frames(3, 5)
        stuck = [(ms, d, 0, s) for ms, d, _, s in frames]
        write_run(self.path("stuck"), "run", stuck, self.sample)
        result = self.qxcam("report", self.path("stuck"), "--warmup", "none")
        later = sum(1 for _, d, _, _ in frames if d > 1.01 * self.flight.length)
        self.assertGreater(later, 0)
        self.assertIn(f"the loop column disagrees with the distance on {later} frames of "
                      f"{len(frames)} frames", result.stderr)
        doc = self.json_of("report", self.path("stuck"), "--warmup", "none")
        self.assertEqual(doc["stability"]["loops"], 3, "placed by their distance")
        # compare keeps no frames once they are sampled; the count stays.
        write_run(self.path("plain"), "run", frames, self.sample)
        result = self.qxcam("compare", self.path("plain"), self.path("stuck"), "--warmup", "none",
                            status=(0, 1, 3))
        self.assertIn(f"disagrees with the distance on {later} frames of {len(frames)} frames",
                      result.stderr)

        with open(self.path("huge.csv"), "w") as f:
            f.write("frame_ms\n1e308\n")
        text = self.qxcam("report", self.path("huge.csv")).stdout
        self.assertIn("huge.csv: 1 frame, 0 loops,", text)
        self.assertIn(" in 1e+305 s,", text)
        self.assertIn("1e+308 ms", text)
        self.assertLess(max(len(line) for line in text.splitlines()), 200)

    def test_runs_in_natural_order_and_loops_from_one(self):
        for name in ("run-10", "run-9", "run-1"):
            write_run(self.path("runs"), name, self.flight.frames(2, len(name)), self.sample)
        doc = self.json_of("report", self.path("runs"), "--warmup", "none")
        self.assertEqual([os.path.basename(r["file"]) for r in doc["runs"]],
                         ["run-1.csv", "run-9.csv", "run-10.csv"])
        longest = doc["longest"]
        self.assertIn(longest["loop"], (1, 2), "loops count from 1, as the text says")
        text = self.qxcam("report", self.path("runs"), "--warmup", "none").stdout
        self.assertIn(f"(loop {longest['loop']}, segment {longest['bin']})", text)

    def test_unrelated_json_beside_the_runs_is_passed_over(self):
        write_run(self.path("runs"), "run", self.flight.frames(2, 4), self.sample)
        with open(self.path("runs", "big.json"), "w") as f:
            f.write("[" + "1," * (9 << 20) + "1]")
        with open(self.path("runs", "huge.json"), "w") as f:
            f.write('{"schema": 1, "runs": [], "pad": "' + "x" * (17 << 20) + '"}')
        doc = self.json_of("report", self.path("runs"))
        self.assertEqual(doc["runs"][0]["provenance"]["path"]["name"], "sample")


class CompareTests(AnalysisTestCase):
    def test_one_loop_against_one_loop_is_unknown(self):
        write_run(self.path("base"), "a", self.flight.frames(1, 1), self.sample)
        write_run(self.path("new"), "b", self.flight.frames(1, 2, slow={4: 2.0}), self.sample)
        result = self.qxcam("compare", self.path("base"), self.path("new"), status=3)
        self.assertIn("one run a side: the loops are the unit, and run-to-run variation is not "
                      "in the interval", result.stdout)
        self.assertIn("unknown (too few loops to see the spread)", result.stdout)
        doc = self.json_of("compare", self.path("base"), self.path("new"), status=3)
        self.assertEqual(doc["verdict"], "unknown")
        self.assertEqual(doc["loops"], {"base": 1, "new": 1})
        self.assertFalse(doc["run_to_run_in_interval"])
        self.assertEqual({b["verdict"] for b in doc["bins"]}, {"unknown"})
        # Twice as slow on segment 4, and still unknown: one loop has no spread.
        self.assertAlmostEqual(doc["bins"][4]["ratio"], 2.0, delta=0.2)
        self.assertIsNone(doc["bins"][4]["needed"]["decidable"])
        self.assertIsNone(doc["bins"][4]["loops_needed"])

    def test_finds_the_slow_segment_and_only_it(self):
        base = self.runs("base", 4, 3, 1)
        new = self.runs("new", 4, 3, 2, slow={7: 1.3})
        result = self.qxcam("compare", base, new, "--markdown", self.path("ci.md"), "-o",
                            self.path("pictures"), status=1)
        self.assertIn("slower: segment 7", result.stdout)
        self.assertIn("runs are the unit (4 and 4)", result.stdout)
        self.check_changes(result.stdout)
        doc = self.json_of("compare", base, new, status=1)
        self.assertEqual(doc["verdict"], "slower")
        self.assertFalse(doc["paired"])
        self.assertEqual(doc["loops"], {"base": 12, "new": 12})
        self.assertEqual(doc["runs"], {"base": 4, "new": 4})
        self.assertTrue(doc["run_to_run_in_interval"])
        self.assertEqual(doc["threshold"], 0.02)
        self.assertEqual(doc["alpha"], 0.01)
        self.assertEqual(doc["metric"], "median")
        for key in ("base_ms", "new_ms", "ratio", "ci", "p", "verdict"):
            self.assertIn(key, doc["overall"])
        verdicts = {b["segment"]: b["verdict"] for b in doc["bins"]}
        self.assertEqual(verdicts.pop(7), "slower")
        self.assertNotIn("slower", verdicts.values())
        self.assertNotIn("faster", verdicts.values())
        seven = doc["bins"][7]
        for key in ("segment", "from", "to", "base_ms", "new_ms", "ratio", "ci", "p", "verdict",
                    "unit", "units", "slower_share", "spread"):
            self.assertIn(key, seven)
        self.assertEqual(seven["unit"], "runs")
        self.assertEqual(seven["units"], {"base": 4, "new": 4})
        self.assertGreater(seven["ci"][0], 1.02)
        self.assertLess(seven["p"], 0.01)
        self.assertEqual(seven["slower_share"], 1.0)
        self.assertAlmostEqual(seven["from"], self.flight.knots[7], places=6)
        self.assertEqual(seven["loops_needed"], None)
        # Every change is the ratio of the figures beside it.
        for b in doc["bins"] + [doc["overall"]]:
            self.assertAlmostEqual(b["ratio"], b["new_ms"] / b["base_ms"], places=12)
        with open(self.path("ci.md")) as f:
            md = f.read()
        # Each side's folder once, with its runs; the decided bins lead, the
        # undecided are folded away.
        self.assertIn(f"BASE {base}: 4 runs, 12 loops against NEW {new}: 4 runs, 12 loops", md)
        self.assertNotIn("run-1.csv", md)
        decided, undecided = md.split("<details>")
        self.assertIn("| 7 |", decided)
        self.assertIn("| 0 |", undecided)
        self.assertNotIn("| 0 |", decided)
        self.assertIn("**slower**", md)
        self.check_pictures(self.path("pictures"), ["compare_along_path", "compare_top_view",
                                                     "compare_over_time"])
        # The same output for the same input.
        self.assertEqual(doc, self.json_of("compare", base, new, status=1))

    def test_every_verdict_and_its_exit_status(self):
        base = self.runs("base", 1, 8, 1, loop_spread=0.004)
        cases = [("slower", {s: 1.1 for s in range(self.flight.segments)}, 1),
                 ("faster", {s: 0.9 for s in range(self.flight.segments)}, 0),
                 ("same", None, 0),
                 # One loop of NEW: no spread to tell anything by.
                 ("unknown", None, 3)]
        for verdict, slow, status in cases:
            with self.subTest(verdict):
                shutil.rmtree(self.path("new"), ignore_errors=True)
                new = self.runs("new", 1, 1 if verdict == "unknown" else 8, 2, slow=slow,
                                loop_spread=0.004)
                doc = self.json_of("compare", base, new, status=status)
                self.assertEqual(doc["overall"]["verdict"], verdict)
                self.assertEqual(doc["verdict"], verdict)

    def test_kernel_csv_with_path_and_speed_finds_the_same_segment(self):
        base = self.path("base")
        new = self.path("new")
        for r in range(4):
            write_run(base, f"run-{r}", self.flight.frames(3, 10 + r), columns="kernel")
            write_run(new, f"run-{r}", self.flight.frames(3, 20 + r, slow={7: 1.3}),
                      columns="kernel")
        doc = self.json_of("compare", base, new, "--path", self.sample, "--speed", "600",
                           status=1)
        self.assertEqual([b["segment"] for b in doc["bins"] if b["verdict"] == "slower"], [7])

    def test_runs_of_the_same_flight_are_the_same(self):
        # Loops that agree within half a percent: narrow enough an interval.
        base = self.runs("base", 2, 6, 3, loop_spread=0.005)
        new = self.runs("new", 2, 6, 4, loop_spread=0.005)
        doc = self.json_of("compare", base, new)
        self.assertEqual(doc["overall"]["verdict"], "same")
        self.assertNotIn("slower", [b["verdict"] for b in doc["bins"]])
        # The least alpha still gives exact quantiles, and "same" does not
        # depend on it.
        result = self.qxcam("compare", base, new, "--alpha", "1e-12", "--json", "-")
        self.assertEqual(result.stderr, "")
        self.assertEqual(json.loads(result.stdout)["overall"]["verdict"], "same")

    def test_sides_flown_apart_or_runs_that_differ_get_a_caution(self):
        # The same machine: BASE's runs then NEW's, or the two interleaved.
        apart = self.sim_runs("apart-base", [1, 2, 3]), self.sim_runs("apart-new", [4, 5, 6])
        mixed = self.sim_runs("mixed-base", [1, 3, 5]), self.sim_runs("mixed-new", [2, 4, 6])
        result = self.qxcam("compare", *apart, status=(0, 1, 3))
        caution = [line for line in result.stdout.splitlines() if line.startswith("caution")]
        self.assertEqual(len(caution), 1, result.stdout)
        self.assertIn("BASE and NEW were flown one after the other", caution[0])
        self.assertIn("qxcam ab", caution[0])
        doc = self.json_of("compare", *apart, status=(0, 1, 3))
        self.assertTrue(doc["caution"]["sides_apart"])
        result = self.qxcam("compare", *mixed, status=(0, 1, 3))
        self.assertNotIn("caution", result.stdout)
        self.assertIsNone(self.json_of("compare", *mixed, status=(0, 1, 3))["caution"]["text"])
        # Runs whose levels lie far apart: told, whenever they were flown.
        levels = self.sim_runs("levels-base", [1, 3, 5], "--run-sd", "0.3", seed=4)
        result = self.qxcam("compare", levels, mixed[1], status=(0, 1, 3))
        self.assertIn("the runs of BASE differ among themselves beyond their loops",
                      result.stdout)

    def test_a_base_of_zero_ms_is_decided_from_the_data(self):
        for side, seed, zero in (("base", 1, True), ("new", 2, False)):
            for r in range(4):
                frames = self.flight.frames(4, seed * 10 + r)
                if zero:
                    frames = [(0.0 if f[3] == 4 else f[0],) + f[1:] for f in frames]
                write_run(self.path(side), f"run-{r}", frames, self.sample)
        result = self.qxcam("compare", self.path("base"), self.path("new"), status=1)
        row = [line for line in result.stdout.splitlines() if line.split()[:1] == ["4"]][0]
        self.assertIn("0.00", row)
        self.assertIn("+inf %", row)
        self.assertIn("slower [ms]", row)
        doc = self.json_of("compare", self.path("base"), self.path("new"), status=1)
        self.assertEqual(doc["bins"][4]["scale"], "ms")
        self.assertIsNone(doc["bins"][4]["ratio"])  # +inf is no JSON number

    def test_tails_are_compared_when_asked(self):
        # NEW has 8 % of its frames on segment 0 four times as long: the
        # median hardly moves, the tail does. At speed 100 a loop has over a
        # hundred frames on the long segments, too few on the short ones.
        slow = Flight(self.sample, speed=100.0)
        for side, seed, spikes in (("base", 1, None), ("new", 2, {0: 0.08})):
            write_run(self.path(side), "run", slow.frames(10, seed, loop_spread=0.004,
                                                         spikes=spikes), self.sample, speed=100.0)
        for metric, verdict in (("median", ("same", "unknown")), ("p99", ("slower",)),
                                ("low1", ("slower",)), ("mean", ("slower",))):
            with self.subTest(metric):
                doc = self.json_of("compare", self.path("base"), self.path("new"), "--metric",
                                   metric, status=(0, 1, 3))
                self.assertEqual(doc["metric"], metric)
                self.assertIn(doc["bins"][0]["verdict"], verdict)
        doc = self.json_of("compare", self.path("base"), self.path("new"), "--metric", "p99",
                           status=1)
        short = doc["bins"][14]
        self.assertEqual(short["loops"], {"base": 0, "new": 0})
        self.assertEqual(short["short_loops"], 20)
        result = self.qxcam("compare", self.path("base"), self.path("new"), "--metric", "p99",
                            status=1)
        self.assertIn("fewer than 100 frames a loop here, too few for p99", result.stdout)

    def test_warns_when_the_renderers_differ(self):
        write_run(self.path("base"), "a", self.flight.frames(2, 1), self.sample)
        write_run(self.path("new"), "b", self.flight.frames(2, 2), self.sample,
                  renderer="AMD Radeon")
        result = run("compare", self.path("base"), self.path("new"))
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("warning: BASE and NEW ran on different renderers", result.stderr)
        self.assertIn("AMD Radeon", result.stderr)


def fake_host_script(folder):
    """A host program for ab: it flies the model and writes the frames CSV.
    The machine slows down by 1 % a run as the runs go on, and by 40 % from
    the fifth run on, as if another program took the processor. Options for
    the hostile cases: --sleep S (write half the CSV, then wait), --pid-file
    F, --garbage (a CSV that is not one), --spoil-previous (overwrite the
    run before's CSV), --fail N, --no-csv."""
    script = os.path.join(folder, "host.py")
    here = os.path.abspath(__file__)
    with open(script, "w") as f:
        f.write(f"""import os, sys, time
sys.path.insert(0, {os.path.dirname(here)!r})
import test_analysis as t
args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
if "--pid-file" in args:
    with open(args["--pid-file"], "w") as f:
        f.write(str(os.getpid()))
if "--signal-file" in args:
    def noted(number, frame):
        with open(args["--signal-file"], "w") as f:
            f.write(f"signal {{number}}")
        sys.exit(128 + number)
    __import__("signal").signal(__import__("signal").SIGTERM, noted)
if args.get("--fail"):
    print("the host could not start its renderer")
    sys.exit(int(args["--fail"]))
if args.get("--no-csv"):
    sys.exit(0)
run = int(args["--run"])
if "--spoil-previous" in args and run > 1:
    folder = os.path.dirname(os.path.dirname(args["--csv"]))
    for side in ("base", "new"):
        before = os.path.join(folder, side, f"run-{{run - 1}}.csv")
        if os.path.exists(before):
            with open(before, "w") as f:
                f.write("not,a,frames,csv\\n")
if "--garbage" in args:
    with open(args["--csv"], "w") as f:
        f.write("frame_ms,distance\\n10,0\\nabc,1\\n")
    sys.exit(0)
flight = t.Flight(args["--path"])
slow = {{int(args["--slow"]): 1.3}} if "--slow" in args else None
frames = flight.frames(3, run, slow=slow)
machine = (1.0 + 0.01 * run) * (1.4 if run > 4 else 1.0)
frames = [(ms * machine,) + tuple(rest) for ms, *rest in frames]
if "--sleep" in args:
    with open(args["--csv"], "w") as f:
        f.write(t.CSV_HEADER + "\\n1,0.01,10,1,1,1,0,0,0\\n")
    time.sleep(float(args["--sleep"]))
t.write_run(*os.path.split(args["--csv"][:-4]), frames)
""")
    return script


class AbTests(AnalysisTestCase):
    def host(self, *extra):
        script = fake_host_script(self.tmp)
        return " ".join([f"'{sys.executable}'", f"'{script}'", "--path", f"'{self.sample}'",
                         "--csv", "{csv}", "--run", "{run}", *extra])

    def test_new_slower_on_one_segment_while_the_machine_drifts(self):
        folder = self.path("ab")
        result = run("ab", "--base", self.host(), "--new", self.host("--slow", "5"), "--rounds",
                     "3", "-o", folder, "--path", self.sample, "--json", self.path("ab.json"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        # Progress after each run; the runs and their logs stay in DIR.
        self.assertEqual(result.stderr.count("qxcam ab: round"), 12)
        self.assertIn("round 3/3, run 12/12 (BASE) done", result.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "base")))[:2],
                         ["run-1.csv", "run-1.log"])
        self.assertIn("run-2.csv", os.listdir(os.path.join(folder, "new")))
        with open(self.path("ab.json")) as f:
            doc = json.load(f)
        with open(os.path.join(folder, "summary.json")) as f:
            self.assertEqual(json.load(f), doc)
        self.assertTrue(doc["paired"])
        self.assertEqual(doc["rounds"], 3)
        self.assertEqual(doc["pairs"], 18)
        self.assertEqual(doc["run_pairs"], 6)
        self.assertEqual(doc["bins"][5]["unit"], "run pairs")
        self.assertEqual(doc["bins"][5]["units"], 6)
        self.assertEqual([b["segment"] for b in doc["bins"] if b["verdict"] == "slower"], [5])
        self.assertNotIn("faster", [b["verdict"] for b in doc["bins"]])
        # The slower second round is most of the spread; the pairs see little of it.
        self.assertGreater(doc["spread"]["removed"], 0.5)
        # The change of every row is the ratio of its figures.
        for b in doc["bins"] + [doc["overall"]]:
            self.assertAlmostEqual(b["ratio"], b["new_ms"] / b["base_ms"], places=12)
        self.check_changes(result.stdout)
        self.check_pictures(folder, ["compare_along_path", "compare_top_view", "compare_over_time"])
        with open(os.path.join(folder, "summary.md")) as f:
            md = f.read()
        self.assertIn("**slower**", md)
        self.assertIn(f"BASE {folder}/base: 6 runs, 18 loops", md)
        self.assertNotIn("run-1.csv", md)
        # The runs can be compared again, unpaired.
        again = self.json_of("compare", os.path.join(folder, "base"), os.path.join(folder, "new"),
                             "--path", self.sample, status=(0, 1, 3))
        self.assertEqual(again["loops"], {"base": 18, "new": 18})

    def test_base_against_base_until_decided(self):
        result = run("ab", "--base", self.host(), "--new", self.host(), "--rounds", "1",
                     "--until-decided", "--max-rounds", "3", "-o", self.path("ab"), "--path",
                     self.sample, "--json", "-")
        doc = json.loads(result.stdout)
        self.assertIn(result.returncode, (0, 3), result.stderr)
        # It looks after rounds 1, 2 and 3, each look at a third of alpha.
        self.assertEqual(doc["looks"]["rounds"], [1, 2, 3])
        self.assertAlmostEqual(doc["level"], 1 - 0.05 / 3)
        verdicts = [b["verdict"] for b in doc["bins"]] + [doc["overall"]["verdict"]]
        self.assertNotIn("slower", verdicts)
        self.assertNotIn("faster", verdicts)
        # Three rounds cannot decide every bin within 2 % with loops 3 %
        # apart: it stops as soon as it sees so, or at the most rounds, and
        # says what is still open.
        self.assertEqual(result.stderr.count("qxcam ab: round"), 4 * doc["rounds"])
        stopped = doc["looks"]["stopped"]
        if doc["rounds"] < 3:
            self.assertIn("cannot be decided within 3 rounds", stopped)
            for b in doc["bins"]:
                if b["verdict"] == "unknown" and b["needed"]["decidable"] is not None:
                    self.assertFalse(b["needed"]["decidable"], b)
        else:
            self.assertIn(stopped, ("the most rounds are flown", "every bin asked for is decided"))
        with open(self.path("ab", "summary.txt")) as f:
            summary = f.read()
        self.assertIn("undecided", summary)
        self.assertIn(f"stopped after round {doc['rounds']} of at most 3", summary)

    def test_every_verdict_and_its_exit_status(self):
        quiet = ["--run-sd", "0.002", "--loop-sd", "0.002", "--segment-sd", "0.002",
                 "--frame-sd", "0.02"]
        everywhere = lambda f: [a for s in range(self.flight.segments)
                                for a in ("--effect", f"{s}:{f}")]
        cases = [("slower", quiet + everywhere(1.2), 2, 1),
                 ("faster", quiet + everywhere(0.8), 2, 0),
                 ("same", quiet, 2, 0),
                 # One round: two run pairs tell too little.
                 ("unknown", [], 1, 3)]
        for verdict, new, rounds, status in cases:
            with self.subTest(verdict):
                base = [] if verdict == "unknown" else quiet
                result = run("ab", "--base", self.sim(*base), "--new", self.sim(*new),
                             "--rounds", str(rounds), "-o", self.path("ab-" + verdict),
                             "--json", "-")
                self.assertEqual(result.returncode, status, result.stderr)
                # Every run's stats JSON is found, written after the first.
                self.assertNotIn("warning", result.stderr)
                doc = json.loads(result.stdout)
                self.assertEqual(doc["overall"]["verdict"], verdict)
                self.assertEqual(doc["verdict"], verdict)

    def test_until_decided_stops_once_the_segments_asked_for_are_decided(self):
        result = run("ab", "--base", self.sim(), "--new", self.sim("--effect", "3:2"),
                     "--rounds", "2", "--until-decided", "--max-rounds", "16", "--segments", "3",
                     "-o", self.path("ab"), "--json", "-")
        self.assertEqual(result.returncode, 1, result.stderr)
        doc = json.loads(result.stdout)
        self.assertEqual(doc["rounds"], 2)
        self.assertEqual(doc["looks"]["rounds"], [2, 4, 8, 16])
        self.assertEqual(doc["looks"]["stopped"], "every bin asked for is decided")
        self.assertEqual(doc["bins"][3]["verdict"], "slower")
        # A bin the path does not have is refused once the first run is read.
        result = run("ab", "--base", self.sim(), "--new", self.sim(), "--until-decided",
                     "--segments", "3,40", "-o", self.path("ab40"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("--segments: there is no bin 40", result.stderr)
        self.assertEqual(result.stderr.count("qxcam ab: round"), 1)

    def test_until_decided_stops_early_when_the_rest_cannot_be_decided(self):
        # Within 0.1 % nothing is "same" at this noise in 16 rounds: a look
        # before the last sees it and stops.
        result = run("ab", "--base", self.sim(), "--new", self.sim(), "--rounds", "2",
                     "--until-decided", "--max-rounds", "16", "--threshold", "0.1", "-o",
                     self.path("ab"), "--json", "-")
        self.assertEqual(result.returncode, 3, result.stderr)
        doc = json.loads(result.stdout)
        self.assertLess(doc["rounds"], 16)
        self.assertEqual(doc["looks"]["stopped"],
                         "what is still open cannot be decided within 16 rounds at this noise")
        self.assertEqual(result.stderr.count("qxcam ab: round"), 4 * doc["rounds"])
        for b in doc["bins"] + [doc["overall"]]:
            self.assertEqual(b["needed"]["decidable"], False, b)

    def test_logs_follow_the_output_rule_and_placeholders_stay_in_the_command(self):
        # The log of run 1 is a link to a file with a second name: the file
        # the link names is replaced, not written over.
        folder = self.path("ab{run}")
        os.makedirs(os.path.join(folder, "base"))
        with open(self.path("precious.txt"), "w") as f:
            f.write("precious")
        os.link(self.path("precious.txt"), self.path("alias.txt"))
        os.symlink(self.path("precious.txt"), os.path.join(folder, "base", "run-1.log"))
        result = run("ab", "--base", self.host(), "--new", self.host(), "--rounds", "1", "-o",
                     folder, "--path", self.sample)
        self.assertIn(result.returncode, (0, 1, 3), result.stderr)
        self.assertTrue(os.path.islink(os.path.join(folder, "base", "run-1.log")))
        with open(self.path("alias.txt")) as f:
            self.assertEqual(f.read(), "precious")
        # {run} in -o is a folder's name, never a run's number.
        self.assertTrue(os.path.exists(os.path.join(folder, "base", "run-1.csv")))
        self.assertTrue(os.path.exists(os.path.join(folder, "new", "run-2.csv")))
        self.assertFalse(os.path.exists(self.path("ab1")))
        self.assertFalse(os.path.exists(self.path("ab2")))

    def test_a_signal_ends_the_host_too_and_leaves_no_part_run(self):
        folder = self.path("ab")
        pid_file = self.path("host.pid")
        signal_file = self.path("host.signal")
        ab = subprocess.Popen([TOOL, "ab", "--base", self.host("--sleep", "60", "--pid-file",
                                                               pid_file, "--signal-file",
                                                               signal_file),
                               "--new", self.host(), "-o", folder, "--path", self.sample],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # The host has written part of run 1's CSV and waits.
            deadline = time.time() + 120
            while not (os.path.exists(pid_file) and os.path.getsize(pid_file) > 0
                       and os.path.exists(os.path.join(folder, "base", "run-1.csv"))):
                self.assertLess(time.time(), deadline, "the host did not start")
                time.sleep(0.05)
            with open(pid_file) as f:
                host = int(f.read())
            ab.send_signal(signal.SIGTERM)
            ab.communicate(timeout=120)
        finally:
            if ab.poll() is None:
                ab.kill()
        self.assertEqual(ab.returncode, -signal.SIGTERM)
        # The host had the signal passed on, and ab waited for it to end.
        with open(signal_file) as f:
            self.assertEqual(f.read(), f"signal {int(signal.SIGTERM)}")
        with self.assertRaises(ProcessLookupError):
            os.kill(host, 0)
        self.assertFalse(os.path.exists(os.path.join(folder, "base", "run-1.csv")))
        self.assertTrue(os.path.exists(os.path.join(folder, "base", "run-1.log")))
        self.assertFalse([n for n in os.listdir(folder) if n.startswith("summary")])

    def test_each_run_is_read_once_as_soon_as_it_is_written(self):
        # Each run spoils the CSV of the run before it once that has been
        # read: what was read is kept, and the comparison holds.
        result = run("ab", "--base", self.host("--spoil-previous", "1"), "--new",
                     self.host("--spoil-previous", "1"), "--rounds", "1", "-o", self.path("ab"),
                     "--path", self.sample, "--json", "-")
        self.assertIn(result.returncode, (0, 1, 3), result.stderr)
        self.assertEqual(json.loads(result.stdout)["pairs"], 6)
        # A run that cannot be read, or placed, stops ab at once.
        for extra, args, words in (
                (["--garbage", "1"], ["--path", self.sample], ["run-1.csv:3:", "not a number"]),
                ([], [], ["run-1.csv", "--path"])):
            with self.subTest(" ".join(words)):
                folder = self.path("bad" + str(len(args)))
                script = fake_host_script(self.tmp)
                host = " ".join([f"'{sys.executable}'", f"'{script}'", "--path",
                                 f"'{self.sample}'", "--csv", "{csv}", "--run", "{run}", *extra])
                result = run("ab", "--base", host, "--new", host, "-o", folder, *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr.count("qxcam ab: round"), 1)
                for word in words:
                    self.assertIn(word, result.stderr.splitlines()[-1])
                self.assertEqual(os.listdir(os.path.join(folder, "new")), [])

    def test_the_time_left_counts_the_rounds_still_allowed(self):
        # A first run of a second, and 11 more allowed: at most 11 s left.
        result = run("ab", "--base", self.host("--sleep", "1"), "--new",
                     self.host("--fail", "1"), "--until-decided", "--rounds", "1", "--max-rounds",
                     "3", "-o", self.path("ab"), "--path", self.sample)
        self.assertEqual(result.returncode, 2, result.stderr)
        left = re.search(r"run 1/12 \(BASE\) done in ([\d.]+) s; \S+ elapsed, at most about "
                         r"(\d+):(\d+) left", result.stderr)
        self.assertIsNotNone(left, result.stderr)
        seconds = float(left.group(1))
        self.assertGreaterEqual(seconds, 1.0)
        self.assertAlmostEqual(int(left.group(2)) * 60 + int(left.group(3)), 11 * seconds,
                               delta=1.0)


class AnalysisBadInputTests(AnalysisTestCase):
    """Each case: one line on stderr holding the words, exit status 2, and
    no summary file written."""

    def expect_refusals(self, cases):
        for args, words in cases:
            with self.subTest(" ".join(map(str, args))):
                check_refused(self, run(*args), words)

    def test_bad_runs(self):
        good = write_run(self.path("good"), "a", self.flight.frames(2, 1), self.sample)
        good2 = write_run(self.path("good2"), "a", self.flight.frames(2, 2), self.sample)
        other = self.path("other.quorFlyCam")
        with open(self.sample, "rb") as f:
            data = bytearray(f.read())
        data[-1] ^= 1
        with open(other, "wb") as f:
            f.write(data)
        elsewhere = write_run(self.path("elsewhere"), "b", self.flight.frames(2, 2), other)

        def put(name, text):
            with open(self.path(name), "w") as f:
                f.write(text)
            return self.path(name)

        empty = put("empty.csv", "")
        header = put("header.csv", CSV_HEADER + "\n")
        no_time = put("no_time.csv", "frame,time,vertices\n1,0.1,3\n")
        word = put("word.csv", "frame_ms,distance\n10,0\n12,1\nabc,2\n")
        negative = put("negative.csv", "frame_ms,distance\n10,0\n-4,1\n")
        os.makedirs(self.path("nothing"))
        cases = [
            (["report", self.path("gone.csv")], ["gone.csv", "cannot read"]),
            (["compare", good, self.path("gone.csv")], ["gone.csv", "cannot read"]),
            (["compare", good, empty], ["empty.csv", "empty file"]),
            (["report", header], ["header.csv", "no frames"]),
            (["report", self.path("nothing")], ["nothing", "no .csv file"]),
            (["compare", good, elsewhere], ["another path", "runs of different paths"]),
            (["compare", good, good2, "--path", other], ["not --path", "other.quorFlyCam"]),
            # The same runs on both sides: a typo, not a comparison.
            (["compare", good, good], ["a.csv: is BASE as well"]),
            (["compare", self.path("good"), self.path("good") + "/"], ["is BASE as well"]),
            (["compare", self.path("good"), good], ["a.csv: is on both sides"]),
            (["compare", good2, good, "--alpha", "1e-15"], ["--alpha 1e-15", "1e-12"]),
            (["compare", good2, good, "--metric", "p95"], ["--metric p95", "low1"]),
            (["report", no_time], ["no_time.csv:1:", "frame_ms", "--column"]),
            (["compare", good, word], ["word.csv:4:", "\"abc\" is not a number"]),
            (["compare", good, negative], ["negative.csv:3:", "negative"]),
            (["compare", write_run(self.path("bare"), "c", self.flight.frames(1, 3)),
              self.path("bare")], ["c.csv", "--path"]),
            (["compare", good, write_run(self.path("k"), "k", self.flight.frames(1, 3),
                                         columns="kernel"), "--path", self.sample],
             ["k.csv", "--speed"]),
            (["compare", good, good, "--threshold", "0"], ["--threshold"]),
            (["compare", good, good, "--alpha", "1.5"], ["--alpha"]),
            (["report", good, "--warmup", "soon"], ["--warmup soon"]),
            (["report", good, "--warmup", "9loops"], ["leaves out all"]),
            (["report", good, "--bin-length", "-3"], ["--bin-length"]),
            (["report", good, "--json", "-", "--markdown", "-"], ["standard output"]),
            (["compare", good], ["NEW"]),
        ]
        self.expect_refusals(cases)

    def test_hostile_runs_are_bounded_and_shown_short(self):
        """A huge header, a huge value, numbers beyond every range: one short
        line each, the input escaped and cut, the ranges named."""
        good = write_run(self.path("good"), "a", self.flight.frames(2, 1), self.sample)
        other = write_run(self.path("other"), "b", self.flight.frames(2, 2), self.sample)
        host = f"'{sys.executable}' '{fake_host_script(self.tmp)}' --path '{self.sample}' " \
               "--csv {csv} --run {run}"

        def put(name, data):
            with open(self.path(name), "wb") as f:
                f.write(data)
            return self.path(name)

        wide = put("wide.csv", b"frame," + b"x" * (3 << 20) + b"\n1\n")
        value = put("value.csv", b"frame_ms\n1" + b"\x00" * 100000 + b"\n")
        names = put("names.csv", ",".join(f"c{i}\x01" for i in range(5000)).encode() + b"\n1\n")
        loop = put("loop.csv", b"frame_ms,distance,loop\n10,0,2147483647\n")
        cases = [
            (["report", wide], ["wide.csv:1:", "longer than 1048576 bytes"]),
            (["report", value], ["value.csv:2:", "\\x00\\x00", "(100001 bytes)", "not a number"]),
            (["report", names], ["names.csv:1:", "\"c0\\x01\"", "(5000 columns)"]),
            (["report", loop], ["loop.csv:2:", "\"2147483647\" is too large", "1000000000"]),
            (["report", good, "--bin-length", "1e-300"], ["--bin-length 1e-300", "100000 bins"]),
            (["report", good, "--bin-length", "1e300"], ["--bin-length", "at most 1e+09"]),
            (["report", good, "--speed", "1e300"], ["--speed", "at most 1e+09"]),
            (["report", good, "--warmup", "99999999999loops"], ["--warmup", "1e+09"]),
        ]
        # One rule for every output folder: DIR is made, never its parents.
        for args in (["report", good], ["compare", good, other],
                     ["ab", "--base", host, "--new", host]):
            cases.append(([*args, "-o", self.path("nodir", "sub")],
                          ["sub", "nodir does not exist", "only the last folder"]))
        for args, words in cases:
            with self.subTest(" ".join(map(str, args))[:100]):
                self.assertLess(len(check_refused(self, run(*args), words)), 1200)
        self.assertFalse(os.path.exists(self.path("nodir")))

    def test_bad_ab_use(self):
        folder = self.path("ab")
        script = fake_host_script(self.tmp)
        host = f"'{sys.executable}' '{script}' --path '{self.sample}' --csv {{csv}} --run {{run}}"
        cases = [
            (["ab", "--base", host + " --fail 3", "--new", host, "-o", folder],
             ["run 1 (BASE) failed with exit status 3", "run-1.log"]),
            (["ab", "--base", host + " --no-csv 1", "--new", host, "-o", folder],
             ["run 1 (BASE) wrote no frames CSV", "run-1.log"]),
            (["ab", "--base", "/no/such/host {csv}", "--new", host, "-o", folder],
             ["run 1 (BASE)", "cannot start"]),
            (["ab", "--base", "viewer --headless", "--new", host, "-o", folder],
             ["--base", "{csv}"]),
            (["ab", "--base", host, "--new", host, "--rounds", "0", "-o", folder],
             ["--rounds 0"]),
            (["ab", "--base", host, "--new", host, "--rounds", "999999999", "-o", folder],
             ["--rounds 999999999: give from 1 to 1000000 rounds"]),
            (["ab", "--base", host, "--new", host, "--until-decided", "--max-rounds",
              "2147483647", "-o", folder], ["--max-rounds 2147483647"]),
            (["ab", "--base", host, "--new", host, "--alpha", "1e-15", "-o", folder],
             ["--alpha 1e-15"]),
            (["ab", "--base", host, "--new", host, "--until-decided", "--segments", "3,x", "-o",
              folder], ["--segments 3,x", "\"x\""]),
            (["ab", "--base", host, "--new", "'unclosed {csv}", "-o", folder],
             ["--new", "not closed"]),
        ]
        for args, words in cases:
            shutil.rmtree(folder, ignore_errors=True)
            self.expect_refusals([(args, words)])
            if os.path.isdir(folder):
                self.assertFalse([n for n in os.listdir(folder) if n.startswith("summary")])
                self.assertFalse([n for n in os.listdir(folder) if n.startswith(".")])
            if words[0].startswith("--"):
                # Options are checked before anything runs.
                self.assertFalse(os.path.exists(folder))
            if "--fail 3" in args[2]:
                # What the host said is in its run's log.
                with open(os.path.join(folder, "base", "run-1.log")) as f:
                    self.assertIn("could not start its renderer", f.read())
        # A folder that holds an earlier ab's runs is not mixed with a new one.
        os.makedirs(os.path.join(folder, "new"), exist_ok=True)
        with open(os.path.join(folder, "new", "run-2.csv"), "w") as f:
            f.write("frame_ms\n1\n")
        self.expect_refusals([(["ab", "--base", host, "--new", host, "-o", folder],
                               ["earlier ab"])])


class StatisticsTests(AnalysisTestCase):
    """A short Monte Carlo through the simulated host, as a user runs ab and
    compare (bench/analysis/monte_carlo.py runs the long one): BASE against
    BASE on machines with a level per run, loop, segment and frame, a drift
    and a hog, and a planted change. The seeds are fixed, so each case gives
    the same result every time."""

    DRIFT = ["--drift", "0.02", "--hog-share", "0.3", "--hog-factor", "1.3"]

    def ab(self, seed, rounds, new_extra=(), extra=(), *options):
        result = run("ab", "--base", self.sim(*extra, seed=seed), "--new",
                     self.sim(*extra, *new_extra, seed=seed), "--rounds", rounds, "-o",
                     self.path(f"ab-{seed}-{rounds}-{len(new_extra)}"), "--json", "-", *options)
        self.assertIn(result.returncode, (0, 1, 3), result.stderr)
        return json.loads(result.stdout)

    def test_base_against_base_calls_nothing_and_its_intervals_hold_the_truth(self):
        # 20 machines, 3 rounds each: at alpha 0.01 over the bins and the
        # overall, a false call in one experiment of 20 would already be
        # unlikely (0.18); two or more would be a fault.
        loud, covered, intervals = 0, 0, 0
        for seed in range(1, 21):
            doc = self.ab(seed, 3, (), self.DRIFT)
            bins = doc["bins"] + [doc["overall"]]
            loud += any(b["verdict"] in ("slower", "faster") for b in bins)
            for b in bins:
                intervals += 1
                covered += b["ci"][0] <= 1.0 <= b["ci"][1]
        self.assertLessEqual(loud, 1)
        # 320 intervals of 95 %: fewer than 91 % holding 1 is a fault.
        self.assertGreaterEqual(covered / intervals, 0.91)

    def test_a_planted_ten_percent_is_found_there_and_only_there_in_six_rounds(self):
        found = 0
        for seed in range(1, 6):
            doc = self.ab(seed, 6, ("--effect", "3:1.1"))
            slower = [b["segment"] for b in doc["bins"] if b["verdict"] == "slower"]
            self.assertIn(slower, ([], [3]), seed)
            self.assertNotIn("faster", [b["verdict"] for b in doc["bins"]], seed)
            found += slower == [3]
            lo, hi = doc["bins"][3]["ci"]
            self.assertTrue(lo <= 1.1 <= hi, (seed, lo, hi))
        self.assertGreaterEqual(found, 4)

    def test_compare_of_runs_interleaved_calls_nothing_and_holds_the_truth(self):
        loud, covered, intervals = 0, 0, 0
        for seed in range(1, 11):
            base = self.sim_runs(f"base-{seed}", [1, 3, 5], seed=seed)
            new = self.sim_runs(f"new-{seed}", [2, 4, 6], seed=seed)
            doc = self.json_of("compare", base, new, status=(0, 1, 3))
            bins = doc["bins"] + [doc["overall"]]
            loud += any(b["verdict"] in ("slower", "faster") for b in bins)
            for b in bins:
                intervals += 1
                covered += b["ci"][0] <= 1.0 <= b["ci"][1]
            self.assertEqual(doc["overall"]["unit"], "runs")
        self.assertLessEqual(loud, 1)
        self.assertGreaterEqual(covered / intervals, 0.91)


# The end-to-end runs: short real-time flights of the sample, small frames,
# the viewer (its renderer with as many threads) and the CPU hog on the same
# few processors, so that the hog really slows the runs it meets. The slowed
# segment is a long one, and its busy work stands far above the noise of a
# loaded machine: 30 ms more on frames of 10 to 20 ms.
E2E_LOOPS = 2
E2E_LOAD_SEGMENT = 3
E2E_LOAD_MS = 30
# Four of the processors this test may use (all of them when it has fewer),
# so that the pinning never asks for a processor the machine does not give.
E2E_CPUS = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:4])
E2E_ENV = dict(os.environ, LP_NUM_THREADS="4")
# ab's runs: runs of 4 loops; the run pair is the unit, so the busy segment
# is looked for in 3 rounds (6 run pairs, 5 degrees of freedom).
AB_LOOPS = 4
AB_LOAD_ROUNDS = 3


def viewer_words(*extra):
    pin = ["taskset", "-c", E2E_CPUS] if shutil.which("taskset") else []
    return [*pin, VIEWER, "--headless", "--path", "sample", "--speed", "600", "--size",
            "320x180", *extra]


def viewer_ready():
    """Skips the group unless the viewer can make a known slowdown."""
    if not VIEWER:
        raise unittest.SkipTest("QXCAM_VIEWER is not set")
    helped = subprocess.run([VIEWER, "--help"], capture_output=True, text=True)
    if "--load-segment" not in helped.stdout:
        raise unittest.SkipTest("this qxcam-viewer has no --load-segment")


class CpuHog:
    """Two busy processes on the viewer's processors for at most `limit`
    seconds, ended by stop()."""

    def __init__(self, limit=300):
        self.limit = limit
        self.processes = []

    def start(self):
        spin = f"import time\nend = time.time() + {self.limit}\nwhile time.time() < end: pass"
        pin = ["taskset", "-c", E2E_CPUS] if shutil.which("taskset") else []
        for _ in range(2):
            self.processes.append(subprocess.Popen([*pin, sys.executable, "-c", spin]))

    def stop(self):
        for p in self.processes:
            p.kill()
            p.wait()
        self.processes = []


def slower_segments(doc):
    return [b["segment"] for b in doc["bins"] if b["verdict"] == "slower"]


def check_busy_segment(test, status, doc):
    """The busy segment is slower and no other is; on a machine too noisy
    to tell, it may be unknown, but then its interval says so (wide,
    reaching into the threshold band or its p not low enough), and no
    segment is slower, faster or the same the wrong way."""
    busy = doc["bins"][E2E_LOAD_SEGMENT]
    test.assertIn(slower_segments(doc), ([E2E_LOAD_SEGMENT], []), busy)
    test.assertNotIn("faster", [b["verdict"] for b in doc["bins"]])
    test.assertGreater(busy["ratio"], 1.4, busy)
    test.assertIn(busy["verdict"], ("slower", "unknown"), busy)
    if busy["verdict"] == "slower":
        test.assertEqual(status, 1)
    else:
        test.assertIn(status, (1, 3))
        lo, hi = busy["ci"]
        test.assertTrue(lo <= 1.0 + doc["threshold"] or busy["p"] >= doc["alpha"], busy)
        test.assertGreater(hi / lo, 1.1, busy)


class ViewerCompareTests(unittest.TestCase):
    """compare on runs of the viewer itself: BASE, a second BASE and NEW with
    busy work on one segment, flown interleaved so that the machine's drift
    spreads over all three."""

    @classmethod
    def setUpClass(cls):
        viewer_ready()
        cls._tmp = tempfile.TemporaryDirectory()
        cls.tmp = cls._tmp.name
        for r in range(4):
            for side, extra in (("base", []), ("load", ["--load-segment", str(E2E_LOAD_SEGMENT),
                                                        "--load-ms", str(E2E_LOAD_MS)]),
                                ("again", [])):
                folder = os.path.join(cls.tmp, side)
                os.makedirs(folder, exist_ok=True)
                csv_file = os.path.join(folder, f"run-{r + 1}.csv")
                subprocess.run(viewer_words("--loops", str(E2E_LOOPS), *extra, "--frames-csv",
                                            csv_file, "--stats-json", csv_file + ".json"),
                               check=True, capture_output=True, timeout=300, env=E2E_ENV)

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def compare(self, *args):
        result = run("compare", *args, "--json", "-")
        self.assertIn(result.returncode, (0, 1, 3), result.stderr)
        return result.returncode, json.loads(result.stdout)

    def test_same_flight_has_no_slower_bin(self):
        status, doc = self.compare(os.path.join(self.tmp, "base"), os.path.join(self.tmp, "again"))
        self.assertEqual(slower_segments(doc), [])
        self.assertNotEqual(status, 1)

    def test_busy_segment_is_slower_and_only_it(self):
        status, doc = self.compare(os.path.join(self.tmp, "base"), os.path.join(self.tmp, "load"))
        check_busy_segment(self, status, doc)
        self.assertEqual(doc["loops"], {"base": 4 * E2E_LOOPS, "new": 4 * E2E_LOOPS})
        self.assertEqual(doc["bins"][E2E_LOAD_SEGMENT]["unit"], "runs")

    def test_kernel_columns_with_path_and_speed_find_it_too(self):
        # The same runs with the kernel's columns alone, placed by speed.
        for side in ("base", "load"):
            folder = os.path.join(self.tmp, "kernel-" + side)
            os.makedirs(folder, exist_ok=True)
            for name in sorted(os.listdir(os.path.join(self.tmp, side))):
                if not name.endswith(".csv"):
                    continue
                with open(os.path.join(self.tmp, side, name)) as f:
                    rows = list(csv.DictReader(f))
                with open(os.path.join(folder, name), "w") as f:
                    keep = ["frame", "time", "frame_ms", "vertices", "faces", "draw_calls"]
                    f.write(",".join(keep) + "\n")
                    for row in rows:
                        f.write(",".join(row[k] for k in keep) + "\n")
        status, doc = self.compare(os.path.join(self.tmp, "kernel-base"),
                                   os.path.join(self.tmp, "kernel-load"), "--path", SAMPLE,
                                   "--speed", "600")
        check_busy_segment(self, status, doc)


class ViewerAbTests(unittest.TestCase):
    """ab with the viewer as both commands while a CPU hog slows the machine
    down for part of the rounds. (A hog that starts between the two runs of
    a pair is a step no pairing cancels; a plain compare of A then B is
    fooled by far less, as bench/analysis/ab_drift.py shows.)"""

    @classmethod
    def setUpClass(cls):
        viewer_ready()

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def ab(self, new_extra, rounds, *options):
        def command(*extra):
            words = viewer_words("--loops", str(AB_LOOPS), *extra, "--frames-csv", "{csv}",
                                 "--stats-json", "{csv}.json")
            return " ".join(f"'{w}'" if "{" not in w else w for w in words)

        folder = os.path.join(self.tmp, "ab")
        hog = CpuHog()
        ab = subprocess.Popen([TOOL, "ab", "--base", command(), "--new", command(*new_extra),
                               "--rounds", str(rounds), "-o", folder, "--json", "-", *options],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env=E2E_ENV)
        try:
            # The machine is slower for the second round: the hog starts as
            # soon as the first round's four runs are done.
            while ab.poll() is None:
                done = sum(len([n for n in os.listdir(os.path.join(folder, side))
                                if n.endswith(".csv")])
                           for side in ("base", "new") if os.path.isdir(os.path.join(folder, side)))
                if done >= 4 and not hog.processes:
                    hog.start()
                time.sleep(0.1)
            out, err = ab.communicate()
        finally:
            hog.stop()
            if ab.poll() is None:
                ab.kill()
        self.assertIn(ab.returncode, (0, 1, 3), err)
        return ab.returncode, json.loads(out)

    def test_busy_segment_is_slower_while_the_machine_drifts(self):
        status, doc = self.ab(["--load-segment", str(E2E_LOAD_SEGMENT), "--load-ms",
                               str(E2E_LOAD_MS)], AB_LOAD_ROUNDS)
        self.assertTrue(doc["paired"])
        self.assertEqual(doc["pairs"], AB_LOAD_ROUNDS * 2 * AB_LOOPS)
        check_busy_segment(self, status, doc)

    def test_base_against_base_while_the_machine_drifts(self):
        # At the default alpha of 0.01 a sound verdict still cries wolf once
        # in a hundred such runs, more on a machine that other tests load
        # unevenly; at 0.001 a false call is a fault worth a look.
        status, doc = self.ab([], 2, "--alpha", "0.001")
        self.assertNotEqual(status, 1)
        verdicts = [b["verdict"] for b in doc["bins"]]
        self.assertNotIn("slower", verdicts)
        self.assertNotIn("faster", verdicts)


if __name__ == "__main__":
    unittest.main()
