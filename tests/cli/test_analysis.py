#!/usr/bin/env python3
"""Runs qxcam report, compare and ab as a user would and checks what they say.

The groups of cases are unittest classes; ctest runs one class per test:

    test_analysis.py CompareTests

Most runs are made here: frames flown along the sample flight's chords by a
model of frame times (each segment its own time, a spread from loop to
loop), written as the viewer writes them, with the stats JSON that names
their path. The end-to-end group flies the real viewer headless.

Environment: QXCAM_TOOL (the qxcam executable), QXCAM_SAMPLE_FLIGHT (the
sample path file), QXCAM_VIEWER (qxcam-viewer, for the end-to-end group).
"""

import csv
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

TOOL = os.environ.get("QXCAM_TOOL", "qxcam")
SAMPLE = os.environ.get("QXCAM_SAMPLE_FLIGHT", "")
VIEWER = os.environ.get("QXCAM_VIEWER", "")

HEADER = b"FLY CAM PATH (1.0.0.0000)\0"
CSV_HEADER = "frame,time,frame_ms,vertices,faces,draw_calls,distance,loop,segment"


def run(*args, cwd=None, timeout=600):
    return subprocess.run(
        [TOOL, *[str(a) for a in args]], capture_output=True, text=True, timeout=timeout, cwd=cwd
    )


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

    def frames(self, loops, seed, slow=None, loop_spread=0.03, drift=0.0):
        """(frame_ms, distance, loop, segment) of each frame. `slow` maps a
        segment to a factor; `drift` slows every frame by that share per
        second of the run."""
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


class CompareTests(AnalysisTestCase):
    def test_one_loop_against_one_loop_is_unknown(self):
        write_run(self.path("base"), "a", self.flight.frames(1, 1), self.sample)
        write_run(self.path("new"), "b", self.flight.frames(1, 2, slow={4: 2.0}), self.sample)
        doc = self.json_of("compare", self.path("base"), self.path("new"), status=3)
        self.assertEqual(doc["verdict"], "unknown")
        self.assertEqual(doc["loops"], {"base": 1, "new": 1})
        self.assertEqual({b["verdict"] for b in doc["bins"]}, {"unknown"})
        # Twice as slow on segment 4, and still unknown: one loop cannot reach alpha.
        self.assertAlmostEqual(doc["bins"][4]["ratio"], 2.0, delta=0.2)
        self.assertGreaterEqual(doc["bins"][4]["loops_needed"], 7)

    def test_finds_the_slow_segment_and_only_it(self):
        base = self.runs("base", 2, 6, 1)
        new = self.runs("new", 2, 6, 2, slow={7: 1.3})
        result = self.qxcam("compare", base, new, "--markdown", self.path("ci.md"), "-o",
                            self.path("pictures"), status=1)
        self.assertIn("slower: segment 7", result.stdout)
        doc = self.json_of("compare", base, new, status=1)
        self.assertEqual(doc["verdict"], "slower")
        self.assertFalse(doc["paired"])
        self.assertEqual(doc["loops"], {"base": 12, "new": 12})
        self.assertEqual(doc["threshold"], 0.02)
        self.assertEqual(doc["alpha"], 0.01)
        for key in ("base_ms", "new_ms", "ratio", "ci", "p", "verdict"):
            self.assertIn(key, doc["overall"])
        verdicts = {b["segment"]: b["verdict"] for b in doc["bins"]}
        self.assertEqual(verdicts.pop(7), "slower")
        self.assertNotIn("slower", verdicts.values())
        self.assertNotIn("faster", verdicts.values())
        seven = doc["bins"][7]
        for key in ("segment", "from", "to", "base_ms", "new_ms", "ratio", "ci", "p", "verdict"):
            self.assertIn(key, seven)
        self.assertGreater(seven["ci"][0], 1.02)
        self.assertLess(seven["p"], 0.01)
        self.assertAlmostEqual(seven["from"], self.flight.knots[7], places=6)
        self.assertEqual(seven["loops_needed"], None)
        with open(self.path("ci.md")) as f:
            self.assertIn("**slower**", f.read())
        self.check_pictures(self.path("pictures"),
                            ["compare_along_path", "compare_top_view", "compare_over_time"])
        # The same output for the same input.
        self.assertEqual(doc, self.json_of("compare", base, new, status=1))

    def test_kernel_csv_with_path_and_speed_finds_the_same_segment(self):
        base = self.path("base")
        new = self.path("new")
        for r in range(2):
            write_run(base, f"run-{r}", self.flight.frames(6, 10 + r), columns="kernel")
            write_run(new, f"run-{r}", self.flight.frames(6, 20 + r, slow={7: 1.3}),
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
    the fifth run on, as if another program took the processor."""
    script = os.path.join(folder, "host.py")
    here = os.path.abspath(__file__)
    with open(script, "w") as f:
        f.write(f"""import sys
sys.path.insert(0, {os.path.dirname(here)!r})
import test_analysis as t
args = dict(zip(sys.argv[1::2], sys.argv[2::2]))
if args.get("--fail"):
    print("the host could not start its renderer")
    sys.exit(int(args["--fail"]))
if args.get("--no-csv"):
    sys.exit(0)
flight = t.Flight(args["--path"])
run = int(args["--run"])
slow = {{int(args["--slow"]): 1.3}} if "--slow" in args else None
frames = flight.frames(3, run, slow=slow)
machine = (1.0 + 0.01 * run) * (1.4 if run > 4 else 1.0)
frames = [(ms * machine,) + tuple(rest) for ms, *rest in frames]
t.write_run(*__import__("os").path.split(args["--csv"][:-4]), frames)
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
                     "2", "-o", folder, "--path", self.sample, "--json", self.path("ab.json"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        # Progress after each run; the runs and their logs stay in DIR.
        self.assertEqual(result.stderr.count("qxcam ab: round"), 8)
        self.assertIn("round 2/2, run 8/8 (BASE) done", result.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "base")))[:2],
                         ["run-1.csv", "run-1.log"])
        self.assertIn("run-2.csv", os.listdir(os.path.join(folder, "new")))
        with open(self.path("ab.json")) as f:
            doc = json.load(f)
        with open(os.path.join(folder, "summary.json")) as f:
            self.assertEqual(json.load(f), doc)
        self.assertTrue(doc["paired"])
        self.assertEqual(doc["rounds"], 2)
        self.assertEqual(doc["pairs"], 12)
        self.assertEqual([b["segment"] for b in doc["bins"] if b["verdict"] == "slower"], [5])
        self.assertNotIn("faster", [b["verdict"] for b in doc["bins"]])
        # The slower second round is most of the spread; the pairs see little of it.
        self.assertGreater(doc["spread"]["removed"], 0.5)
        self.check_pictures(folder, ["compare_along_path", "compare_top_view", "compare_over_time"])
        with open(os.path.join(folder, "summary.md")) as f:
            self.assertIn("**slower**", f.read())
        # The runs can be compared again, unpaired.
        again = self.json_of("compare", os.path.join(folder, "base"), os.path.join(folder, "new"),
                             "--path", self.sample, status=(0, 1, 3))
        self.assertEqual(again["loops"], {"base": 12, "new": 12})

    def test_base_against_base_until_decided(self):
        result = run("ab", "--base", self.host(), "--new", self.host(), "--rounds", "1",
                     "--until-decided", "--max-rounds", "3", "-o", self.path("ab"), "--path",
                     self.sample, "--json", "-")
        doc = json.loads(result.stdout)
        self.assertIn(result.returncode, (0, 3), result.stderr)
        # One round of 6 pairs cannot decide anything, nor can three rounds
        # decide every bin within 2 % with loops 3 % apart: it stops at three
        # and says what is still open.
        self.assertEqual(doc["rounds"], 3)
        self.assertEqual(result.stderr.count("qxcam ab: round"), 12)
        verdicts = [b["verdict"] for b in doc["bins"]] + [doc["overall"]["verdict"]]
        self.assertNotIn("slower", verdicts)
        self.assertNotIn("faster", verdicts)
        with open(self.path("ab", "summary.txt")) as f:
            summary = f.read()
        self.assertIn("undecided", summary)
        self.assertRegex(summary, r"unknown \(~\d+ rounds\)")


class AnalysisBadInputTests(AnalysisTestCase):
    """Each case: one line on stderr holding the words, exit status 2, and
    no summary file written."""

    def expect_refusals(self, cases):
        for args, words in cases:
            with self.subTest(" ".join(map(str, args))):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                for word in words:
                    self.assertIn(word, lines[0])

    def test_bad_runs(self):
        good = write_run(self.path("good"), "a", self.flight.frames(2, 1), self.sample)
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
            (["compare", good, good, "--path", other], ["not --path", "other.quorFlyCam"]),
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
            (["ab", "--base", host, "--new", "'unclosed {csv}", "-o", folder],
             ["--new", "not closed"]),
        ]
        for args, words in cases:
            shutil.rmtree(folder, ignore_errors=True)
            self.expect_refusals([(args, words)])
            if os.path.isdir(folder):
                self.assertFalse([n for n in os.listdir(folder) if n.startswith("summary")])
                self.assertFalse([n for n in os.listdir(folder) if n.startswith(".")])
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


# The end-to-end runs: short real-time flights of the sample, small frames,
# the viewer (its renderer with as many threads) and the CPU hog on the same
# few processors, so that the hog really slows the runs it meets. The slowed
# segment is a long one.
E2E_LOOPS = 2
E2E_LOAD_SEGMENT = 3
E2E_LOAD_MS = 12
# Four of the processors this test may use (all of them when it has fewer),
# so that the pinning never asks for a processor the machine does not give.
E2E_CPUS = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:4])
E2E_ENV = dict(os.environ, LP_NUM_THREADS="4")
# ab's runs: 2 rounds of runs of 4 loops give 16 pairs, enough for the
# signed-rank test to reach 0.01 across 15 segments with a pair or two the
# other way (12 pairs would need every one to agree).
AB_LOOPS = 4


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
        self.assertEqual(status, 1)
        self.assertEqual(slower_segments(doc), [E2E_LOAD_SEGMENT])
        self.assertEqual(doc["loops"], {"base": 4 * E2E_LOOPS, "new": 4 * E2E_LOOPS})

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
        self.assertEqual(status, 1)
        self.assertEqual(slower_segments(doc), [E2E_LOAD_SEGMENT])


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

    def ab(self, new_extra):
        def command(*extra):
            words = viewer_words("--loops", str(AB_LOOPS), *extra, "--frames-csv", "{csv}",
                                 "--stats-json", "{csv}.json")
            return " ".join(f"'{w}'" if "{" not in w else w for w in words)

        folder = os.path.join(self.tmp, "ab")
        hog = CpuHog()
        ab = subprocess.Popen([TOOL, "ab", "--base", command(), "--new", command(*new_extra),
                               "--rounds", "2", "-o", folder, "--json", "-"],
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
                               str(E2E_LOAD_MS)])
        busy = doc["bins"][E2E_LOAD_SEGMENT]
        self.assertEqual(status, 1, busy)
        self.assertTrue(doc["paired"])
        self.assertEqual(doc["pairs"], 2 * 2 * AB_LOOPS)
        self.assertEqual(slower_segments(doc), [E2E_LOAD_SEGMENT], busy)

    def test_base_against_base_while_the_machine_drifts(self):
        status, doc = self.ab([])
        self.assertNotEqual(status, 1)
        verdicts = [b["verdict"] for b in doc["bins"]]
        self.assertNotIn("slower", verdicts)
        self.assertNotIn("faster", verdicts)


if __name__ == "__main__":
    unittest.main()
