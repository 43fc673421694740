#!/usr/bin/env python3
"""Runs the qxcam tool as a user would and checks what it writes.

The groups of cases are unittest classes; ctest runs one class per test:

    test_cli.py InfoTests

Environment: QXCAM_TOOL (the qxcam executable), QXCAM_SAMPLE_FLIGHT (the
sample path file), QXCAM_SAMPLE_CSV (its knots), QXCAM_GLTF_CHECK_DIR (a
folder holding validate.js with gltf-validator installed), QXCAM_NODE.
"""

import base64
import csv
import fcntl
import io
import json
import math
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ElementTree

TOOL = os.environ.get("QXCAM_TOOL", "qxcam")
SAMPLE = os.environ.get("QXCAM_SAMPLE_FLIGHT", "")
SAMPLE_CSV = os.environ.get("QXCAM_SAMPLE_CSV", "")
GLTF_CHECK_DIR = os.environ.get("QXCAM_GLTF_CHECK_DIR", "")
NODE = os.environ.get("QXCAM_NODE", "node")

HEADER = b"FLY CAM PATH (1.0.0.0000)\0"

# Tolerances, each named for what it bounds.
ROLL_TOL_DEG = 0.01  # roll read from the view matrix against a worked value
ANGLE_TOL_DEG = 1e-3  # turn angles of exact right angles
POSITION_TOL = 1e-3  # a camera position on a knot, in world units
QUAT_TOL = 1e-5  # quaternion components against worked keys
LENGTH_REL_TOL = 1e-6  # library lengths against a double-precision sum
GLTF_FORWARD_TOL_DEG = 0.01  # asset's forward at a knot time vs. the knot's look direction
GLTF_POSITION_TOL = 0.01  # asset vs. knot position: float steps summed along a chord

# The square loop of right turns (knots looking along their leaving chord).
SQUARE = [
    ((0, 0, 0), (0, 0, 1)),
    ((0, 0, 100), (1, 0, 0)),
    ((100, 0, 100), (0, 0, -1)),
    ((100, 0, 0), (-1, 0, 0)),
]
# Its roll at every knot with bank 5: -0.1079746 rad.
SQUARE_ROLL_DEG = math.degrees(-0.1079746)
# Its orientation keys (x, y, z, w) with bank 5.
SQUARE_KEYS = [
    (0, 0, 0.0539611, 0.998543),
    (0.0381562, -0.706077, 0.0381562, 0.706077),
]


def run(*args, cwd=None, stdout=None, file_size_limit=None):
    """Runs qxcam. An argument may be bytes (a name that is not UTF-8).
    `stdout` is a file to send the tool's standard output to instead of
    capturing it; `file_size_limit` caps the size of every file the tool
    writes (RLIMIT_FSIZE, with SIGXFSZ ignored), so that a write fails part
    way as on a full disk."""

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

    return subprocess.run(
        [TOOL, *[a if isinstance(a, bytes) else str(a) for a in args]],
        stdout=subprocess.PIPE if stdout is None else stdout,
        stderr=subprocess.PIPE,
        text=True,
        errors="backslashreplace",
        timeout=240,
        cwd=cwd,
        preexec_fn=None if file_size_limit is None else limit,
    )


def write_csv(path, knots, header="px,py,pz,dx,dy,dz"):
    with open(path, "w", newline="") as f:
        f.write(header + "\n")
        for p, d in knots:
            f.write(",".join(repr(float(v)) for v in (*p, *d)) + "\n")


def read_path_file(path):
    """The knots of a path file as (position, direction) tuples of floats."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:26] == HEADER, "bad header"
    (count,) = struct.unpack_from("<i", data, 26)
    knots = []
    for k in range(max(count, 0)):
        v = struct.unpack_from("<6f", data, 30 + 24 * k)
        knots.append((v[:3], v[3:]))
    return data, knots


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def write_path_file(path, knots, count=None):
    """A path file of (position, direction) knots, with its own count if given."""
    with open(path, "wb") as f:
        f.write(HEADER + struct.pack("<i", len(knots) if count is None else count))
        for p, d in knots:
            f.write(struct.pack("<6f", *p, *d))
    return path


def ring(count, radius=500.0):
    """`count` knots on a circle, each looking along it."""
    knots = []
    for i in range(count):
        a = 2 * math.pi * i / count
        knots.append(((radius * math.cos(a), 30.0, radius * math.sin(a)),
                      (-math.sin(a), 0.0, math.cos(a))))
    return knots


def normalized(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def angle_deg(a, b):
    a, b = normalized(a), normalized(b)
    dot = max(-1.0, min(1.0, sum(x * y for x, y in zip(a, b))))
    return math.degrees(math.acos(dot))


class ToolTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp, name)

    def ok(self, *args, cwd=None):
        result = run(*args, cwd=cwd)
        self.assertEqual(
            result.returncode, 0, f"qxcam {' '.join(map(str, args))}: {result.stderr}"
        )
        return result

    def square_file(self, name="square.quorFlyCam", knots=SQUARE):
        source = self.path(name + ".csv")
        write_csv(source, knots)
        self.ok("import", source, "-o", self.path(name))
        return self.path(name)

    def info(self, path, *extra):
        return json.loads(self.ok("info", path, "--json", "-", *extra).stdout)

    def expect_refused(self, args, words, output=None, **how):
        """The run (run()'s keywords in `how`) fails with one short line on
        stderr holding every word, and leaves no `output` behind."""
        result = run(*args, **how)
        self.assertNotEqual(result.returncode, 0)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertLess(len(lines[0]), 400, lines[0][:400])
        for word in words:
            self.assertIn(word, lines[0])
        if output:
            self.assertFalse(os.path.exists(output))

    def expect_refusals(self, cases, **how):
        """Each (arguments, output, words) refused as above; afterwards no
        temporary file is left in the test folder."""
        for args, output, words in cases:
            with self.subTest(" ".join(map(str, args))[:200]):
                self.expect_refused(args, words, output, **how)
        leftovers = [n for n in os.listdir(self.tmp) if n.startswith(".")]
        self.assertEqual(leftovers, [])


class ImportExportTests(ToolTestCase):
    # Values that need all of a float's digits to read back exactly.
    AWKWARD = [
        ((0.1, -123456.79, 1e-7), (0.6, 0.000123, -0.8)),
        ((3.4028235e38 / 1e30, 2.5, -0.0), (1, 0, 0)),
        ((7, 8, 9), (-0.3333333, 0.5, 0.25)),
    ]

    def test_import_writes_the_knots_and_the_closing_copy(self):
        data, knots = read_path_file(self.square_file())
        self.assertEqual(len(data), 30 + 24 * 5)
        self.assertEqual(len(knots), 5)
        self.assertEqual(knots[4], knots[0])
        for (p, d), (fp, fd) in zip(SQUARE, knots):
            self.assertEqual(tuple(map(float, p)), fp)
            self.assertEqual(tuple(map(float, d)), fd)

    def test_export_reads_back_bit_for_bit_in_both_formats(self):
        source = self.path("awkward.csv")
        write_csv(source, self.AWKWARD)
        flight = self.path("awkward.quorFlyCam")
        self.ok("import", source, "-o", flight)
        data, stored = read_path_file(flight)

        rows = list(csv.reader(io.StringIO(self.ok("export", flight).stdout)))
        self.assertEqual(rows[0], ["px", "py", "pz", "dx", "dy", "dz"])
        self.assertEqual(len(rows) - 1, len(stored))
        for row, (p, d) in zip(rows[1:], stored):
            self.assertEqual(tuple(f32(float(v)) for v in row), (*p, *d))

        doc = json.loads(self.ok("export", flight, "--format", "json").stdout)
        self.assertEqual(len(doc["knots"]), len(stored))
        for knot, (p, d) in zip(doc["knots"], stored):
            self.assertEqual(tuple(f32(v) for v in knot["position"]), p)
            self.assertEqual(tuple(f32(v) for v in knot["direction"]), d)

        # Re-importing an export (closing copy included) gives the same file.
        for fmt in ("csv", "json"):
            exported = self.path(f"again.{fmt}")
            self.ok("export", flight, "--format", fmt, "-o", exported)
            again = self.path(f"again-{fmt}.quorFlyCam")
            result = self.ok("import", exported, "-o", again)
            self.assertIn("closing copy", result.stdout)
            self.assertEqual(read_path_file(again)[0], data, fmt)

    def test_json_forms_record_the_same_path(self):
        expected = read_path_file(self.square_file())[0]
        forms = {
            "object": {"knots": [{"position": p, "direction": d} for p, d in SQUARE]},
            "array": [{"position": p, "direction": d} for p, d in SQUARE],
            "columns": [
                dict(zip(("px", "py", "pz", "dx", "dy", "dz"), (*p, *d))) for p, d in SQUARE
            ],
        }
        for name, doc in forms.items():
            with self.subTest(name):
                source = self.path(f"{name}.json")
                with open(source, "w") as f:
                    json.dump(doc, f, indent=2)
                out = self.path(f"{name}.quorFlyCam")
                self.ok("import", source, "-o", out)
                self.assertEqual(read_path_file(out)[0], expected)

    def test_csv_columns_in_any_order_with_blank_lines_and_crlf(self):
        expected = read_path_file(self.square_file())[0]
        source = self.path("shuffled.csv")
        with open(source, "w", newline="") as f:
            f.write("\ufeffdz,dy,dx,pz,py,px\r\n\r\n")
            for p, d in SQUARE:
                f.write(" , ".join(str(v) for v in (*reversed(d), *reversed(p))) + "\r\n")
        out = self.path("shuffled.quorFlyCam")
        self.ok("import", source, "-o", out)
        self.assertEqual(read_path_file(out)[0], expected)

    def test_open_flag_is_not_part_of_the_file(self):
        # The path file holds knots only: --open records the same bytes.
        source = self.path("square.csv")
        write_csv(source, SQUARE)
        closed, opened = self.path("closed.quorFlyCam"), self.path("open.quorFlyCam")
        self.ok("import", source, "-o", closed)
        self.assertIn("open curve", self.ok("import", source, "-o", opened, "--open").stdout)
        self.assertEqual(read_path_file(opened)[0], read_path_file(closed)[0])

    def test_relative_names_are_files_in_the_working_directory(self):
        write_csv(self.path("square.csv"), SQUARE)
        self.ok("import", "square.csv", "-o", "rel.quorFlyCam", cwd=self.tmp)
        self.assertEqual(len(read_path_file(self.path("rel.quorFlyCam"))[1]), 5)
        self.assertIn("knot_count", self.ok("info", "rel.quorFlyCam", "--json", "-", cwd=self.tmp).stdout)

    def test_export_takes_its_format_from_the_extension(self):
        flight = self.square_file()
        cases = [  # (output name, extra arguments, format written)
            ("knots.json", [], "json"),
            ("KNOTS.JSON", [], "json"),
            ("knots.csv", [], "csv"),
            ("knots.json", ["--format", "csv"], "csv"),
            ("knots.txt", ["--format", "json"], "json"),
            ("knots", [], "csv"),
        ]
        for name, extra, written in cases:
            with self.subTest(name=name, extra=extra):
                out = self.path(name)
                self.ok("export", flight, "-o", out, *extra)
                with open(out) as f:
                    text = f.read()
                if written == "json":
                    self.assertEqual(len(json.loads(text)["knots"]), len(SQUARE) + 1)
                else:
                    self.assertTrue(text.startswith("px,py,pz,dx,dy,dz\n"), text[:40])
        self.assertTrue(self.ok("export", flight).stdout.startswith("px,py,pz"))
        self.assertTrue(self.ok("export", flight, "-o", "-").stdout.startswith("px,py,pz"))

    def test_numbers_round_once_to_the_nearest_float_in_both_formats(self):
        # Just above the midpoint between 1 and the next float: rounding
        # through a double first would give 1.
        text = "1.00000005960464477539062500000000000000000000000000001"
        csv_in, json_in = self.path("k.csv"), self.path("k.json")
        with open(csv_in, "w") as f:
            f.write(f"px,py,pz,dx,dy,dz\n{text},0,0,0,0,1\n5,0,0,0,0,1\n")
        with open(json_in, "w") as f:
            f.write(f'[{{"position": [{text}, 0, 0], "direction": [0, 0, 1]}},'
                    '{"position": [5, 0, 0], "direction": [0, 0, 1]}]')
        for source in (csv_in, json_in):
            with self.subTest(source):
                out = source + ".quorFlyCam"
                self.ok("import", source, "-o", out)
                (p, _), _, _ = read_path_file(out)[1]
                self.assertEqual(f32_bits(p[0]), 0x3F800001)

    def test_import_takes_1023_knots_and_the_closing_copy_but_not_1024(self):
        # The camera's curve holds 1024 points: 1023 recorded knots and the
        # closing copy the recording adds.
        cases = [  # (knots in the file, recorded, refused)
            (ring(1023), 1023, False),
            (ring(1023) + ring(1023)[:1], 1023, False),  # an export's closing copy
            (ring(1024), None, True),
            (ring(1024) + ring(1024)[:1], None, True),
        ]
        for n, (knots, recorded, refused) in enumerate(cases):
            with self.subTest(rows=len(knots)):
                source = self.path(f"ring{n}.csv")
                write_csv(source, knots)
                out = self.path(f"ring{n}.quorFlyCam")
                result = run("import", source, "-o", out)
                if refused:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn("1024 knots; the camera's curve holds at most 1023", result.stderr)
                    self.assertFalse(os.path.exists(out))
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(f"{recorded} knots recorded", result.stdout)
                    self.assertEqual(len(read_path_file(out)[1]), recorded + 1)

    def test_messages_count_in_the_singular_for_one(self):
        source = self.path("one.csv")
        write_csv(source, SQUARE[:1])
        result = self.ok("import", source, "-o", self.path("one.quorFlyCam"))
        self.assertIn("1 knot recorded", result.stdout)
        flight = self.square_file()
        # One frame passes the whole loop of 400.
        result = self.ok("fly", flight, "--dt", "1000", "--speed", "1", "--csv", self.path("f.csv"))
        self.assertIn("flew 1 loop of 400.000 in 1 frame of 1000", result.stdout)

    def test_sample_export_matches_its_csv(self):
        with open(SAMPLE_CSV) as f:
            recorded = [tuple(f32(float(v)) for v in row) for row in list(csv.reader(f))[1:]]
        rows = list(csv.reader(io.StringIO(self.ok("export", SAMPLE).stdout)))[1:]
        exported = [tuple(f32(float(v)) for v in row) for row in rows]
        self.assertEqual(exported, recorded + [recorded[0]])


class InfoTests(ToolTestCase):
    def test_square_loop(self):
        info = self.info(self.square_file())
        self.assertEqual(info["knot_count"], 5)
        self.assertTrue(info["closed"])
        self.assertEqual(info["length"], 400)
        self.assertEqual(info["bounding_box"], {"min": [0, 0, 0], "max": [100, 0, 100]})
        self.assertEqual([k["distance"] for k in info["knots"]], [0, 100, 200, 300, 400])
        for k in info["knots"]:
            self.assertAlmostEqual(k["turn_deg"], 90.0, delta=ANGLE_TOL_DEG)
            self.assertAlmostEqual(k["roll_deg"], SQUARE_ROLL_DEG, delta=ROLL_TOL_DEG)

    def test_roll_follows_the_bank_and_the_turn(self):
        mirrored = [((-p[0], p[1], p[2]), (-d[0], d[1], d[2])) for p, d in SQUARE]
        left = self.square_file("left.quorFlyCam", mirrored)
        right = self.square_file()
        cases = [  # (file, bank, expected roll at every knot)
            (right, "5", SQUARE_ROLL_DEG),
            (left, "5", -SQUARE_ROLL_DEG),
            (right, "0", 0.0),
        ]
        for path, bank, roll in cases:
            with self.subTest(path=os.path.basename(path), bank=bank):
                info = self.info(path, "--bank", bank)
                for k in info["knots"]:
                    self.assertAlmostEqual(k["roll_deg"], roll, delta=ROLL_TOL_DEG)
        # A harder bank rolls further into the same turn.
        harder = self.info(right, "--bank", "20")["knots"][1]["roll_deg"]
        self.assertLess(harder, SQUARE_ROLL_DEG - 1.0)

    def test_sample_flight(self):
        info = self.info(SAMPLE)
        _, knots = read_path_file(SAMPLE)
        self.assertEqual(info["knot_count"], len(knots))
        self.assertTrue(info["closed"])
        chords = [math.dist(a[0], b[0]) for a, b in zip(knots, knots[1:])]
        self.assertAlmostEqual(info["length"], sum(chords), delta=sum(chords) * LENGTH_REL_TOL)
        distances = [k["distance"] for k in info["knots"]]
        running = 0.0
        for d, chord in zip(distances, [0.0] + chords):
            running += chord
            self.assertAlmostEqual(d, running, delta=running * LENGTH_REL_TOL + 1e-4)
        self.assertEqual(distances[-1], info["length"])
        lows = [min(p[i] for p, _ in knots) for i in range(3)]
        highs = [max(p[i] for p, _ in knots) for i in range(3)]
        self.assertEqual(info["bounding_box"], {"min": lows, "max": highs})
        for k in info["knots"]:
            self.assertTrue(0.0 <= k["turn_deg"] <= 180.0)
            self.assertLess(abs(k["roll_deg"]), 90.0)
        # The closing copy shows knot 0 again.
        self.assertAlmostEqual(
            info["knots"][-1]["roll_deg"], info["knots"][0]["roll_deg"], delta=ROLL_TOL_DEG
        )

    def test_text_form_shows_the_same(self):
        text = self.ok("info", self.square_file()).stdout
        self.assertIn("knots      5 (4 recorded and the closing copy)", text)
        self.assertIn("length     400.000", text)
        rows = [line.split() for line in text.splitlines() if line[:4].strip().isdigit()]
        self.assertEqual([r[0] for r in rows], ["0", "1", "2", "3", "4"])
        for r in rows:
            self.assertEqual(r[-2:], ["90.00", f"{SQUARE_ROLL_DEG:.2f}"])

    def test_a_name_that_is_not_utf8_is_escaped_in_json(self):
        name = os.path.join(os.fsencode(self.tmp), b"caf\xe9 \xff.quorFlyCam")
        shutil.copyfile(self.square_file(), name)
        info = json.loads(self.ok("info", name, "--json", "-").stdout)
        self.assertEqual(info["file"], os.path.join(self.tmp, "caf\\xe9 \\xff.quorFlyCam"))

    def test_empty_path_file(self):
        empty = self.path("empty.quorFlyCam")
        with open(empty, "wb") as f:
            f.write(HEADER + struct.pack("<i", -3) + b"trailing")
        info = self.info(empty)
        self.assertEqual(info["knot_count"], 0)
        self.assertEqual(info["knots"], [])
        self.assertIsNone(info["bounding_box"])


class FlyTests(ToolTestCase):
    def fly_csv(self, path, *extra):
        out = self.path("frames.csv")
        result = self.ok("fly", path, "--csv", out, *extra)
        with open(out) as f:
            rows = list(csv.DictReader(f))
        return rows, result.stdout

    def test_square_frames(self):
        rows, stdout = self.fly_csv(self.square_file())
        # 400 units at 75 per second and 60 frames a second: 1.25 a frame.
        self.assertEqual(len(rows), 320)
        self.assertEqual([int(r["frame"]) for r in rows], list(range(1, 321)))
        # Frame 80 reaches knot 1 (distance 100, give or take float steps).
        at_knot_1 = rows[79]
        self.assertEqual(rows[78]["segment"], "0")
        self.assertEqual(rows[80]["segment"], "1")
        self.assertAlmostEqual(float(at_knot_1["distance"]), 100.0, delta=POSITION_TOL)
        for axis, want in zip(("px", "py", "pz"), (0, 0, 100)):
            self.assertAlmostEqual(float(at_knot_1[axis]), want, delta=POSITION_TOL)
        for axis, want in zip(("qx", "qy", "qz", "qw"), SQUARE_KEYS[1]):
            self.assertAlmostEqual(float(at_knot_1[axis]), want, delta=QUAT_TOL)
        # The last frame ends the run: rewound to knot 0 with key 0.
        last = rows[-1]
        self.assertEqual((last["loop"], last["segment"], last["progress"]), ("0", "0", "0"))
        for axis, want in zip(("qx", "qy", "qz", "qw"), SQUARE_KEYS[0]):
            self.assertAlmostEqual(float(last[axis]), want, delta=QUAT_TOL)
        progress = [float(r["progress"]) for r in rows[:-1]]
        self.assertEqual(progress, sorted(progress))
        self.assertIn("Monitor deactivated ok:", stdout)
        self.assertIn("Average FPS     : 60.00", stdout)
        self.assertIn("Minimal FPS     : 60.00", stdout)

    def test_a_distance_right_on_a_knot_is_in_the_segment_it_starts(self):
        # 100 a frame on the square of 100-unit sides: every frame on a knot,
        # as the viewer and the analysis count it.
        rows, _ = self.fly_csv(self.square_file(), "--speed", "100", "--dt", "1")
        self.assertEqual([(r["distance"], r["segment"]) for r in rows[:3]],
                         [("100", "1"), ("200", "2"), ("300", "3")])

    def test_loops_speed_and_frame_time(self):
        rows, stdout = self.fly_csv(
            self.square_file(), "--loops", "3", "--speed", "100", "--dt", "0.05"
        )
        # 5 units a frame: 80 frames a loop, and the one that ends the run.
        self.assertEqual(len(rows), 241)
        self.assertEqual(sorted({r["loop"] for r in rows}), ["0", "1", "2"])
        self.assertAlmostEqual(float(rows[-2]["progress"]), 300.0, delta=0.01)
        self.assertAlmostEqual(float(rows[-1]["time"]), 241 * 0.05, delta=1e-6)
        self.assertIn("Average FPS     : 20.00", stdout)

    def test_frames_csv_is_run_data_that_report_reads(self):
        out = self.path("fly.csv")
        self.ok("fly", SAMPLE, "--loops", "2", "--frames-csv", out)
        with open(out) as f:
            header = f.readline().strip().split(",")
            rows = list(csv.DictReader(f, fieldnames=header))
        self.assertEqual(header[:6], ["frame", "time", "frame_ms", "distance", "loop", "segment"])
        length = self.info(SAMPLE)["length"]
        # The distance is flown over the run: past the loop's length in loop 1.
        second = [r for r in rows if r["loop"] == "1"]
        self.assertGreater(float(second[0]["distance"]), length - 2.0)
        self.assertGreater(float(second[-1]["distance"]), 2 * length - 2.0)
        self.assertEqual({float(r["frame_ms"]) for r in rows}, {1000.0 / 60.0})
        result = self.ok("report", out, "--path", SAMPLE, "--warmup", "none", "--json", "-")
        doc = json.loads(result.stdout)
        self.assertEqual(doc["runs"][0]["distance"], "column")
        self.assertEqual(doc["summary"]["frames"], len(rows))
        self.assertEqual(doc["stability"]["loops"], 2)
        self.assertNotIn("disagrees", result.stderr)

    def test_runs_are_repeatable_and_the_table_matches_the_csv(self):
        sample_rows, _ = self.fly_csv(SAMPLE)
        again, _ = self.fly_csv(SAMPLE)
        self.assertEqual(sample_rows, again)
        table = self.ok("fly", SAMPLE).stdout.splitlines()
        report = table.index("Monitor deactivated ok:")
        lines = [line.split() for line in table[:report] if line[:7].strip().isdigit()]
        self.assertEqual(len(lines), len(sample_rows))
        for line, row in zip(lines, sample_rows):
            self.assertEqual(int(line[0]), int(row["frame"]))
            self.assertAlmostEqual(float(line[5]), float(row["px"]), delta=POSITION_TOL)
        # The report comes after the frames, and nothing of it before them.
        self.assertFalse(any("FPS" in line for line in table[:report]))
        self.assertIn("Average DP Calls: 0", table[report + 6])

    def test_frames_pass_by_every_sample_knot(self):
        # Frames are 1.25 units apart along the chords; the camera flies
        # through each knot, so some frame lies within a step of it.
        info = self.info(SAMPLE)
        rows, _ = self.fly_csv(SAMPLE)
        step = 75.0 / 60.0
        positions = [tuple(float(r[a]) for a in ("px", "py", "pz")) for r in rows]
        for k in info["knots"]:
            nearest = min(math.dist(p, k["position"]) for p in positions)
            self.assertLess(nearest, step, k["index"])


class PlotTests(ToolTestCase):
    def test_png_and_svg_of_the_sample(self):
        png = self.path("sample.png")
        self.ok("plot", SAMPLE, "-o", png)
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (1600, 1000))

        svg = self.path("sample.svg")
        self.ok("plot", SAMPLE, "-o", svg, "--bank", "12")
        root = ElementTree.parse(svg).getroot()
        self.assertTrue(root.tag.endswith("svg"))
        self.assertEqual((root.get("width"), root.get("height")), ("1600pt", "1000pt"))

    def test_pictures_at_any_scale_and_of_many_knots(self):
        # Coordinates of 1e30 and 1e-30 and the most knots a recording
        # holds: the picture is drawn. (Its labels, scale bar and thinned knot
        # numbers were looked at.)
        cases = {
            "huge": [((p[0] * 1e28, p[1] * 1e28, p[2] * 1e28), d) for p, d in SQUARE],
            "tiny": [((p[0] * 1e-32, p[1] * 1e-32, p[2] * 1e-32), d) for p, d in SQUARE],
            "many": ring(1023),
        }
        for name, knots in cases.items():
            with self.subTest(name):
                png = self.path(name + ".png")
                self.ok("plot", self.square_file(name + ".quorFlyCam", knots), "-o", png)
                with open(png, "rb") as f:
                    self.assertEqual(struct.unpack(">II", f.read(24)[16:24]), (1600, 1000))

    def test_a_name_that_is_not_utf8_is_drawn(self):
        name = os.path.join(os.fsencode(self.tmp), b"caf\xe9.quorFlyCam")
        shutil.copyfile(self.square_file(), name)
        svg = self.path("name.svg")
        self.ok("plot", name, "-o", svg)
        self.assertTrue(ElementTree.parse(svg).getroot().tag.endswith("svg"))

    def test_bank_changes_the_picture(self):
        a, b = self.path("a.png"), self.path("b.png")
        self.ok("plot", SAMPLE, "-o", a, "--bank", "0")
        self.ok("plot", SAMPLE, "-o", b, "--bank", "10")
        with open(a, "rb") as fa, open(b, "rb") as fb:
            self.assertNotEqual(fa.read(), fb.read())


class OutputTests(ToolTestCase):
    """Every output follows one rule: a regular file is replaced whole and
    keeps its mode, a link is followed, a device or a FIFO is written
    straight through, a failed write leaves the old file and no temporary
    file."""

    # The command of each output, with the extension the output takes.
    COMMANDS = {
        "import": (".quorFlyCam", lambda flight, out: ["import", flight + ".csv", "-o", out]),
        "export": (".csv", lambda flight, out: ["export", flight, "-o", out]),
        "fly": (".csv", lambda flight, out: ["fly", flight, "--csv", out]),
        "plot": (".svg", lambda flight, out: ["plot", flight, "-o", out]),
        "info": (".json", lambda flight, out: ["info", flight, "--json", out]),
    }

    def each(self, stem):
        """(command, arguments, output) of every command, writing to
        stem + the command's name + its extension."""
        flight = self.square_file()
        for name, (ext, args) in self.COMMANDS.items():
            out = self.path(f"{stem}-{name}{ext}")
            yield name, args(flight, out), out

    def leftovers(self):
        return [n for n in os.listdir(self.tmp) if n.startswith(".")]

    def test_a_file_is_replaced_whole_and_keeps_its_mode(self):
        for name, args, out in self.each("old"):
            with self.subTest(name):
                with open(out, "wb") as f:
                    f.write(b"old bytes")
                os.chmod(out, 0o600)
                # Another name of the same file keeps the old bytes only
                # when the output was written beside it and renamed.
                alias = out + ".alias"
                os.link(out, alias)
                self.ok(*args)
                with open(out, "rb") as f:
                    self.assertNotEqual(f.read(), b"old bytes")
                with open(alias, "rb") as f:
                    self.assertEqual(f.read(), b"old bytes")
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o600)
        self.assertEqual(self.leftovers(), [])

    def test_links_are_followed_and_devices_and_fifos_written_through(self):
        for name, args, out in self.each("plain"):
            with self.subTest(name):
                self.ok(*args)
                with open(out, "rb") as f:
                    expected = f.read()
                # A link: its target is replaced, the link stays.
                target = out + ".target"
                link = out.replace("plain-", "link-")
                os.symlink(os.path.basename(target), link)
                self.ok(*[link if a == out else a for a in args])
                self.assertTrue(os.path.islink(link))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), expected)
                # A device, through a link that gives the extension.
                null = out.replace("plain-", "null-")
                os.symlink("/dev/null", null)
                self.ok(*[null if a == out else a for a in args])
                self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
                # A FIFO, read as the tool writes it.
                fifo = out.replace("plain-", "fifo-")
                os.mkfifo(fifo)
                received = []
                reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()))
                reader.start()
                self.ok(*[fifo if a == out else a for a in args])
                reader.join(timeout=60)
                self.assertEqual(received, [expected])
                self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(self.leftovers(), [])

    def test_a_failed_write_keeps_the_old_file_and_leaves_no_temporary_file(self):
        # The writes fail part way: past a file-size limit (the temporary
        # file exists by then), or on a full device.
        cases = []
        for name, args, out in self.each("kept"):
            with open(out, "wb") as f:
                f.write(b"old bytes")
            cases.append((args, None, ["File too large"]))
        self.expect_refusals(cases, file_size_limit=64)
        for _, _, out in self.each("kept"):
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"old bytes", out)
        full = []
        for name, args, out in self.each("full"):
            os.symlink("/dev/full", out)
            full.append((args, None, [os.path.basename(out), "No space left on device"]))
        self.expect_refusals(full)

    def test_standard_output_errors_give_the_reason(self):
        flight = self.square_file()
        for args in (["export", flight], ["export", flight, "-o", "-"], ["info", flight],
                     ["fly", flight], ["fly", flight, "--csv", "-"]):
            with self.subTest(" ".join(args)), open("/dev/full", "w") as full:
                result = run(*args, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr,
                                 "qxcam: standard output: cannot write: No space left on device\n")


def read_gltf(path):
    """The asset's JSON and its buffer, from a .gltf or a .glb file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"glTF":
        magic, version, total = struct.unpack_from("<III", data, 0)
        assert version == 2 and total == len(data)
        json_len, json_type = struct.unpack_from("<II", data, 12)
        assert json_type == 0x4E4F534A
        doc = json.loads(data[20 : 20 + json_len])
        bin_at = 20 + json_len
        bin_len, bin_type = struct.unpack_from("<II", data, bin_at)
        assert bin_type == 0x004E4942
        return doc, data[bin_at + 8 : bin_at + 8 + bin_len]
    doc = json.loads(data)
    uri = doc["buffers"][0]["uri"]
    prefix = "data:application/octet-stream;base64,"
    assert uri.startswith(prefix)
    return doc, base64.b64decode(uri[len(prefix) :])


def accessor_values(doc, buffer, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[acc["type"]]
    at = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    flat = struct.unpack_from(f"<{acc['count'] * width}f", buffer, at)
    return [flat[i : i + width] for i in range(0, len(flat), width)]


def slerp(a, b, t):
    dot = sum(x * y for x, y in zip(a, b))
    if dot < 0:
        b, dot = tuple(-x for x in b), -dot
    if dot > 0.9999995:
        q = tuple(x + (y - x) * t for x, y in zip(a, b))
    else:
        theta = math.acos(dot)
        wa = math.sin((1 - t) * theta) / math.sin(theta)
        wb = math.sin(t * theta) / math.sin(theta)
        q = tuple(wa * x + wb * y for x, y in zip(a, b))
    return normalized(q)


def rotate(q, v):
    x, y, z, w = q
    u = (x, y, z)
    cross = lambda a, b: (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    t = tuple(2 * c for c in cross(u, v))
    c2 = cross(u, t)
    return tuple(v[i] + w * t[i] + c2[i] for i in range(3))


class CameraTrack:
    """The animated camera node of an asset, sampled as a viewer would."""

    def __init__(self, doc, buffer):
        sampler = {
            ch["target"]["path"]: doc["animations"][0]["samplers"][ch["sampler"]]
            for ch in doc["animations"][0]["channels"]
        }
        self.times = [t[0] for t in accessor_values(doc, buffer, sampler["translation"]["input"])]
        self.positions = accessor_values(doc, buffer, sampler["translation"]["output"])
        self.rotations = accessor_values(doc, buffer, sampler["rotation"]["output"])

    def at(self, t):
        import bisect

        i = max(0, min(bisect.bisect_right(self.times, t) - 1, len(self.times) - 2))
        t0, t1 = self.times[i], self.times[i + 1]
        f = min(max((t - t0) / (t1 - t0), 0.0), 1.0)
        p = tuple(a + (b - a) * f for a, b in zip(self.positions[i], self.positions[i + 1]))
        q = slerp(self.rotations[i], self.rotations[i + 1], f)
        return p, q


class GltfTests(ToolTestCase):
    def validate(self, *files):
        script = os.path.join(GLTF_CHECK_DIR, "validate.js")
        result = subprocess.run(
            [NODE, script, *files], capture_output=True, text=True, timeout=240,
            cwd=GLTF_CHECK_DIR,
        )
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for f in files:
            self.assertIn(f"{f}: 0 errors, 0 warnings", result.stdout)

    def test_assets_pass_the_khronos_validator(self):
        files = []
        for name, extra in [
            ("sample.gltf", []),
            ("sample.glb", []),
            ("fast.glb", ["--fps", "24", "--speed", "300", "--bank", "0"]),
        ]:
            files.append(self.path(name))
            self.ok("gltf", SAMPLE, "-o", files[-1], *extra)
        files.append(self.path("square.gltf"))
        self.ok("gltf", self.square_file(), "-o", files[-1])
        self.validate(*files)

    def test_camera_looks_along_the_knots_directions(self):
        info = self.info(SAMPLE)
        for name in ("sample.gltf", "sample.glb"):
            with self.subTest(name):
                asset = self.path(name)
                self.ok("gltf", SAMPLE, "-o", asset, "--speed", "75")
                doc, buffer = read_gltf(asset)
                self.assertEqual(len(doc["nodes"]), 1)
                self.assertEqual(doc["cameras"][0]["type"], "perspective")
                track = CameraTrack(doc, buffer)
                self.assertAlmostEqual(track.times[-1], info["length"] / 75.0, delta=1e-5)
                for k in info["knots"]:
                    p, q = track.at(k["distance"] / 75.0)
                    # Back from glTF's mirrored world to the library's.
                    forward = rotate(q, (0.0, 0.0, -1.0))
                    forward = (forward[0], forward[1], -forward[2])
                    self.assertLess(
                        angle_deg(forward, k["direction"]), GLTF_FORWARD_TOL_DEG, k["index"]
                    )
                    up = rotate(q, (0.0, 1.0, 0.0))
                    self.assertGreater(up[1], 0.0)
                    position = (p[0], p[1], -p[2])
                    self.assertLess(math.dist(position, k["position"]), GLTF_POSITION_TOL)

    def test_square_keys_match_the_library(self):
        # Right turns roll the camera's up vector toward the turn, in glTF as
        # in the library: at knot 0 (looking along +z, turning to +x) the up
        # vector leans toward +x.
        asset = self.path("square.gltf")
        self.ok("gltf", self.square_file(), "-o", asset)
        track = CameraTrack(*read_gltf(asset))
        _, q = track.at(0.0)
        up = rotate(q, (0.0, 1.0, 0.0))
        self.assertAlmostEqual(math.degrees(math.atan2(up[0], up[1])), -SQUARE_ROLL_DEG,
                               delta=ROLL_TOL_DEG)
        right = rotate(q, (1.0, 0.0, 0.0))
        self.assertGreater(right[0], 0.99)


class BadInputTests(ToolTestCase):
    """Each case: one line on stderr naming the file (and line), a non-zero
    exit code, and no output file left behind."""

    def files(self):
        good = self.square_file()
        made = {"good": good}

        def put(name, content):
            path = self.path(name)
            with open(path, "wb" if isinstance(content, bytes) else "w") as f:
                f.write(content)
            made[name] = path
            return path

        put("short.quorFlyCam", b"FLY CAM")
        put("header.quorFlyCam", b"FLY CAM PATH (2.0.0.0000)\0" + struct.pack("<i", 0))
        with open(good, "rb") as f:
            put("cut.quorFlyCam", f.read()[:-10])
        put("badheader.csv", "px,py,pz,dx,dy\n0,0,0,0,0\n")
        put("word.csv", "px,py,pz,dx,dy,dz\n0,0,0,0,0,1\n\n1,2,abc,0,0,1\n")
        put("fields.csv", "px,py,pz,dx,dy,dz\n0,0,0,0,0,1\n1,2,3,0,0\n")
        put("nan.csv", "px,py,pz,dx,dy,dz\n0,0,0,0,0,1\n1,2,3,nan,0,1\n")
        put("huge.csv", "px,py,pz,dx,dy,dz\n0,0,1e39,0,0,1\n")
        put("up.csv", "px,py,pz,dx,dy,dz\n0,0,0,0,0,1\n5,5,5,0,2,0\n")
        put("empty.csv", "px,py,pz,dx,dy,dz\n")
        put("syntax.json", '{"knots": [\n  {"position": [0, 0, 0], "direction": [0, 0, 1]},\n'
                           '  {"position": [1, 2, 3] "direction": [0, 0, 1]}\n]}\n')
        put("missing.json", '{"knots": [\n  {"position": [0, 0, 0], "direction": [0, 0, 1]},\n'
                            '  {"position": [1, 2, 3]}\n]}\n')
        put("text.json", '{"knots": [{"position": [0, "a", 0], "direction": [0, 0, 1]}]}')
        put("knots.txt", "px,py,pz,dx,dy,dz\n")
        put("point.csv", "px,py,pz,dx,dy,dz\n1,1,1,0,0,1\n")
        put("twice.csv", "px,py,px,dx,dy,dz\n0,0,0,0,0,1\n")
        put("blank.csv", "px,py,pz,dx,dy,dz\n0,,0,0,0,1\n")
        put("tiny.csv", "px,py,pz,dx,dy,dz\n0,1e-50,0,0,0,1\n")
        put("long.csv", "px,py,pz,dx,dy,dz\n0,0," + "7" * 100000 + "x,0,0,1\n")
        put("nul.csv", "px,py,pz,dx,dy,dz\n0,0,1\x002,0,0,1\n")
        put("tiny.json", '[{"position": [0, 1e-50, 0], "direction": [0, 0, 1]}]')
        put("huge.json", '[{"position": [0, 0, 1e400], "direction": [0, 0, 1]}]')
        put("noknots.json", '{"path": []}')
        put("notarray.json", '{"knots": {"position": [0, 0, 0]}}')
        with open(good, "rb") as f:
            put("countcut.quorFlyCam", f.read()[:28])
        write_path_file(self.path("limit.quorFlyCam"), SQUARE, count=16385)
        made["limit.quorFlyCam"] = self.path("limit.quorFlyCam")
        os.mkdir(self.path("folder.csv"))
        made["folder.csv"] = self.path("folder.csv")
        self.ok("import", made["point.csv"], "-o", self.path("point.quorFlyCam"))
        made["point"] = self.path("point.quorFlyCam")
        return made

    def test_bad_input_is_reported_in_one_line(self):
        f = self.files()
        nowhere = self.path("no/such/folder/out.quorFlyCam")
        cases = [
            # (arguments, output that must not appear, words the message must hold)
            (["info", self.path("gone.quorFlyCam")], None, ["gone.quorFlyCam", "cannot read"]),
            (["info", self.tmp], None, [self.tmp, "directory"]),
            (["info", f["short.quorFlyCam"]], None, ["short.quorFlyCam", "header"]),
            (["export", f["header.quorFlyCam"]], None, ["header.quorFlyCam", "FLY CAM PATH"]),
            (["export", f["cut.quorFlyCam"]], None, ["cut.quorFlyCam", "5 knots", "holds 4"]),
            (["import", f["badheader.csv"], "-o", "@out"], "@out", ["badheader.csv:1:", "dz"]),
            (["import", f["word.csv"], "-o", "@out"], "@out", ["word.csv:4:", "pz", "abc"]),
            (["import", f["fields.csv"], "-o", "@out"], "@out", ["fields.csv:3:", "found 5"]),
            (["import", f["nan.csv"], "-o", "@out"], "@out", ["nan.csv:3:", "dx"]),
            (["import", f["huge.csv"], "-o", "@out"], "@out", ["huge.csv:2:", "range"]),
            (["import", f["up.csv"], "-o", "@out"], "@out", ["up.csv:3:", "vertical"]),
            (["import", f["empty.csv"], "-o", "@out"], "@out", ["empty.csv", "no knots"]),
            (["import", f["syntax.json"], "-o", "@out"], "@out", ["syntax.json:3:", "JSON"]),
            (["import", f["missing.json"], "-o", "@out"], "@out",
             ["missing.json:3:", "knot 1", "direction"]),
            (["import", f["text.json"], "-o", "@out"], "@out", ["text.json:1:", "not a number"]),
            (["import", f["knots.txt"], "-o", "@out"], "@out", ["knots.txt", ".csv"]),
            (["import", f["good"] + ".csv", "-o", nowhere], nowhere, ["out.quorFlyCam", "folder"]),
            (["fly", f["good"], "--dt", "0", "--csv", "@out"], "@out", ["--dt"]),
            (["fly", f["good"], "--dt", "1/x"], None, ["--dt"]),
            (["fly", f["good"], "--dt", "1e-300"], None, ["--dt 1e-300", "range of a 32-bit float"]),
            (["fly", f["good"], "--speed", "-5"], None, ["--speed"]),
            (["fly", f["good"], "--loops", "0"], None, ["--loops"]),
            (["fly", f["point"], "--csv", "@out"], "@out", ["point.quorFlyCam", "no length"]),
            (["fly", f["cut.quorFlyCam"], "--csv", "@out"], "@out", ["cut.quorFlyCam"]),
            (["fly", f["good"], "--speed", "1e-6"], None,
             ["square.quorFlyCam:", "frames", "more than 50000000"]),
            (["fly", f["good"], "--speed", "3e38", "--dt", "1e10"], None,
             ["square.quorFlyCam:", "step of a frame", "range of a 32-bit float"]),
            (["fly", f["good"], "--dt", "1" * 100000 + "x"], None, ["--dt", "...", "1/60"]),
            (["import", f["twice.csv"], "-o", "@out"], "@out", ["twice.csv:1:", "appears twice"]),
            (["import", f["blank.csv"], "-o", "@out"], "@out", ["blank.csv:2:", "py is empty"]),
            (["import", f["tiny.csv"], "-o", "@out"], "@out", ["tiny.csv:2:", "1e-50", "range"]),
            (["import", f["long.csv"], "-o", "@out"], "@out", ["long.csv:2:", "(100001 bytes)"]),
            (["import", f["nul.csv"], "-o", "@out"], "@out", ["nul.csv:2:", '"1\\x002"']),
            (["import", f["tiny.json"], "-o", "@out"], "@out", ["tiny.json:1:", "knot 0", "range"]),
            (["import", f["huge.json"], "-o", "@out"], "@out", ["huge.json:1:", "1e400", "range"]),
            (["import", f["noknots.json"], "-o", "@out"], "@out", ["noknots.json", "no \"knots\""]),
            (["import", f["notarray.json"], "-o", "@out"], "@out",
             ["notarray.json", "must be an array"]),
            (["import", f["folder.csv"], "-o", "@out"], "@out", ["folder.csv", "is a directory"]),
            (["import", f["good"] + ".csv", "-o", self.tmp], None, [self.tmp, "is a directory"]),
            (["info", f["countcut.quorFlyCam"]], None, ["countcut.quorFlyCam", "count is cut short"]),
            (["info", f["limit.quorFlyCam"]], None, ["limit.quorFlyCam", "16385 knots", "at most 16384"]),
            (["plot", f["point"], "-o", "@out.png"], "@out.png", ["point.quorFlyCam", "no length"]),
            (["export", f["good"], "-o", "@out.txt"], "@out.txt", ["out.txt", ".json", "--format"]),
            (["plot", f["good"], "-o", "@out.jpg"], "@out.jpg", ["out.jpg", ".png"]),
            (["plot", f["short.quorFlyCam"], "-o", "@out.png"], "@out.png", ["short.quorFlyCam"]),
            (["gltf", f["good"], "-o", "@out.obj"], "@out.obj", ["out.obj", ".glb"]),
            (["gltf", f["good"], "-o", "@out.glb", "--fps", "0"], "@out.glb", ["--fps"]),
            (["gltf", f["header.quorFlyCam"], "-o", "@out.gltf"], "@out.gltf", ["header"]),
            (["info", f["good"], "--bogus"], None, ["--bogus"]),
            (["info", f["good"], "--json"], None, ["--json", "see qxcam info --help"]),
            (["info", f["good"], "--json", f["good"]], None, ["it is the input file"]),
            (["report", "--json"], None, ["--json", "see qxcam report --help"]),
            (["info", f["good"], "--bank", "steep"], None, ["--bank"]),
            (["info", f["good"], "--bank", "nan"], None, ["--bank", "finite"]),
            (["info", f["good"], "--bank", "inf"], None, ["--bank", "finite"]),
            (["plot", f["good"], "-o", "@out.png", "--bank=-inf"], "@out.png", ["--bank"]),
            (["gltf", f["good"], "-o", "@out.glb", "--speed", "inf"], "@out.glb", ["--speed"]),
            (["export", f["good"], "--format", "xml"], None, ["--format"]),
            (["info"], None, ["FILE"]),
            ([], None, ["subcommand"]),
            (["frob", f["good"]], None, ["frob", "info"]),
        ]
        out = self.path("out")
        self.expect_refusals(
            [
                ([a.replace("@out", out) for a in args],
                 output.replace("@out", out) if output else None, words)
                for args, output, words in cases
            ]
        )

    def test_an_output_that_is_an_input_is_refused(self):
        # By device and inode: the same name, another link to the file, or a
        # symbolic link to it.
        flight = self.square_file()
        knots = flight + ".csv"
        picture = self.path("p.svg")
        shutil.copyfile(flight, picture)  # a path file with a picture's name
        alias = self.path("alias.quorFlyCam")
        os.link(flight, alias)
        link = self.path("link.csv")
        os.symlink(knots, link)
        cases = [
            ["export", flight, "-o", flight, "--format", "csv"],
            ["export", flight, "-o", alias, "--format", "csv"],
            ["import", knots, "-o", knots],
            ["import", knots, "-o", link],
            ["fly", flight, "--csv", flight],
            ["plot", picture, "-o", picture],
        ]
        before = {path: open(path, "rb").read() for path in (flight, knots, picture)}
        self.expect_refusals([(args, None, ["cannot write", "is the input file"]) for args in cases])
        for path, data in before.items():
            with open(path, "rb") as f:
                self.assertEqual(f.read(), data, path)
        # Standard output sent to the input, as ">>" does.
        with open(flight, "ab") as out:
            self.expect_refused(["export", flight], ["standard output", "is the input file"],
                                stdout=out)

    def test_a_fifo_or_a_pipe_as_a_path_file_is_refused_at_once(self):
        fifo = self.path("fifo.quorFlyCam")
        os.mkfifo(fifo)
        self.expect_refused(["info", fifo], ["fifo.quorFlyCam", "FIFO", "not a file on disk"])
        # A process substitution is a pipe that the library cannot open again.
        result = subprocess.run(
            ["bash", "-c", f'"$0" info <(cat "$1")', TOOL, self.square_file()],
            capture_output=True, text=True, timeout=240)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("FIFO", result.stderr)

    def test_a_run_that_would_never_end_is_refused(self):
        # Out and back along one chord of 262144 at 1/64 a frame: in 32-bit
        # floats the distance along the chord stops growing at 262144, so the
        # camera would never pass it, although the run is short enough.
        path = self.path("long.quorFlyCam")
        write_path_file(path, [((0, 0, 0), (1, 0, 0)), ((262144, 0, 0), (-1, 0, 0)),
                               ((0, 0, 0), (1, 0, 0))])
        self.expect_refused(["fly", path, "--speed", "1", "--dt", "1/64"],
                            ["long.quorFlyCam:", "from knot 0", "262144", "never end"])

    def test_a_path_file_held_by_another_program_is_reported(self):
        # The camera opens path files unshared; an exclusive lock taken here
        # is what an unshared open in another process holds.
        good = self.square_file()
        with open(good, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            self.expect_refused(["info", good], ["another program"])
        # Once the other program lets go, the file loads.
        self.ok("info", good)

    def test_names_the_camera_library_cannot_take(self):
        # The library takes names of at most 255 characters and reads '\' as
        # a folder separator, so a path file it loads must have such a name.
        # What import writes goes through the tool's own output: the library
        # saves into a folder of the tool's, and any name the system takes
        # will do for the result.
        good = self.square_file()

        def named(length):
            """A file in the test folder whose full path has `length` characters."""
            return self.path("n" * (length - len(self.path(""))))

        longest = named(255)
        shutil.copyfile(good, longest)
        self.assertEqual(self.info(longest)["knot_count"], len(SQUARE) + 1)
        # The longest file name a folder takes, too: the temporary file
        # beside it must still have a name.
        for out in (named(256), self.path("m" * 255), self.path("a\\b")):
            with self.subTest(len(out)):
                self.ok("import", good + ".csv", "-o", out)
                self.assertEqual(read_path_file(out), read_path_file(good))

        cases = [
            # (arguments, file that must not appear, words the message must hold)
            (["info", named(256)], None, ["256 characters", "at most 255"]),
            (["info", self.path("a\\b.quorFlyCam")], None, ["a\\b.quorFlyCam", "'\\'"]),
        ]
        self.expect_refusals(cases)

    def test_failed_import_keeps_the_previous_output(self):
        f = self.files()
        with open(f["good"], "rb") as g:
            before = g.read()
        result = run("import", f["word.csv"], "-o", f["good"])
        self.assertNotEqual(result.returncode, 0)
        with open(f["good"], "rb") as g:
            self.assertEqual(g.read(), before)

    def test_help_for_each_command(self):
        for command in ("info", "import", "export", "fly", "plot", "gltf"):
            with self.subTest(command):
                result = self.ok(command, "--help")
                self.assertIn(command, result.stdout)
                self.assertEqual(result.stderr, "")


def use_private_sample():
    """Points SAMPLE at this process's own copy of the sample flight.

    The camera library opens a path file without sharing, as the Windows
    file API does when no share mode is given, and the default file library
    keeps that rule between processes. Test processes that load the same
    file at the same moment would refuse each other.
    """
    global SAMPLE
    if not SAMPLE:
        return None
    folder = tempfile.TemporaryDirectory(prefix="qxcam_cli_")
    copy = os.path.join(folder.name, os.path.basename(SAMPLE))
    shutil.copyfile(SAMPLE, copy)
    SAMPLE = copy
    return folder


if __name__ == "__main__":
    _sample_folder = use_private_sample()
    unittest.main()
