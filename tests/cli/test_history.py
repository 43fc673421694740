#!/usr/bin/env python3
"""Runs qxcam history as a CI job would and checks what it says and keeps.

The groups of cases are unittest classes; ctest runs one class per test:

    test_history.py HistoryChangesTests

Runs come from the simulated host (qxcam_simulate_history): commits of a few
runs each on a regular polygon, a step planted at a chosen commit.

Environment: QXCAM_TOOL (qxcam), QXCAM_SIMULATE (qxcam_simulate_history),
QXCAM_TEST_POSTGRES (a PostgreSQL server whose user may make databases;
the PostgreSQL cases skip without it), QXCAM_CHROMIUM (the browser for the
page's cases; else chromium on PATH; they skip without one).
"""

import json
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import tempfile
import unittest
import urllib.parse
import zlib

from tool_cases import TOOL, check_refused, run

SIMULATE = os.environ.get("QXCAM_SIMULATE", "qxcam_simulate_history")
POSTGRES = os.environ.get("QXCAM_TEST_POSTGRES", "")


def chromium():
    for name in (os.environ.get("QXCAM_CHROMIUM", ""), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Postgres:
    """A database of the test's own on the test server, dropped at the end."""

    counter = 0

    def __init__(self):
        Postgres.counter += 1
        self.name = f"qxcam_cli_{os.getpid()}_{Postgres.counter}"
        self.psql(f"CREATE DATABASE {self.name}")
        parts = urllib.parse.urlsplit(POSTGRES)
        self.url = urllib.parse.urlunsplit(parts._replace(path="/" + self.name))

    @staticmethod
    def psql(sql):
        subprocess.run(["psql", POSTGRES, "-v", "ON_ERROR_STOP=1", "-q", "-c", sql], check=True,
                       capture_output=True, timeout=120)

    def drop(self):
        self.psql(f"DROP DATABASE IF EXISTS {self.name} WITH (FORCE)")


class HistoryTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = self._tmp.name
        self.db = self.path("history.sqlite")
        self._databases = []

    def tearDown(self):
        for database in self._databases:
            database.drop()
        self._tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.tmp, *names)

    def postgres(self):
        if not POSTGRES:
            self.skipTest("QXCAM_TEST_POSTGRES is not set: no PostgreSQL server to test on")
        database = Postgres()
        self._databases.append(database)
        return database.url

    def qxcam(self, *args, status=0):
        result = run(*args)
        self.assertEqual(result.returncode, status,
                         f"qxcam {' '.join(map(str, args))}:\n{result.stdout}\n{result.stderr}")
        return result

    def refused(self, *args, words=()):
        """qxcam refuses with exit status 2 and one line holding the words."""
        return check_refused(self, run(*args), words)

    def simulate(self, folder, *options):
        out = self.path(folder)
        subprocess.run([SIMULATE, out, *[str(o) for o in options]], check=True, timeout=300)
        return out

    def commits(self, folder):
        return sorted(d for d in os.listdir(folder) if d.startswith("commit-"))

    def add_all(self, folder, db, *options):
        for commit in self.commits(folder):
            self.qxcam("history", "add", os.path.join(folder, commit), "--db", db, *options)

    def changes(self, db, *options, status=None):
        result = run("history", "changes", "--db", db, "--json", "-", *options)
        if status is not None:
            self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        return json.loads(result.stdout), result.returncode

    def listing(self, db):
        return self.qxcam("history", "list", "--db", db).stdout


class HistoryAddTests(HistoryTestCase):
    def test_add_takes_commit_and_time_from_the_stats_json(self):
        runs = self.simulate("runs", "--commits", 2, "--runs", 2, "--segments", 5)
        result = self.qxcam("history", "add", os.path.join(runs, "commit-0001"),
                            os.path.join(runs, "commit-0000"), "--db", self.db)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 4, result.stdout)
        self.assertIn("run 1 of commit commit-0001 (2026-01-01T01:00:00Z)", lines[0])
        self.assertIn("commit-0000/run-2.csv: run 4 of commit commit-0000", lines[3])
        text = self.listing(self.db)
        # Commit order: by time, whatever the order of the adds.
        self.assertLess(text.index("commit commit-0000"), text.index("commit commit-0001"))
        self.assertIn("commit commit-0000  2026-01-01T00:00:00Z  2 runs", text)
        self.assertIn("path on simulated host, simulated os: 3 loops (3 whole)", text)
        self.assertIn("started 2026-01-01T00:01:00Z", text)
        # Readers and a writer at once: the file is in WAL mode.
        with sqlite3.connect(self.db) as connection:
            self.assertEqual(connection.execute("PRAGMA journal_mode").fetchone()[0], "wal")

    def test_options_name_the_commit_branch_time_and_machine(self):
        runs = self.simulate("runs", "--commits", 1, "--runs", 1, "--segments", 4)
        self.qxcam("history", "add", os.path.join(runs, "commit-0000"), "--db", self.db,
                   "--commit", "v1.2", "--branch", "main", "--time", "2026-03-01T12:00:00+02:00",
                   "--machine", "lab-7")
        text = self.listing(self.db)
        self.assertIn("commit v1.2  2026-03-01T10:00:00Z  branch main  1 run", text)
        self.assertIn("on lab-7:", text)
        self.assertIn("time 2026-03-01T10:00:00Z", text)

    def test_a_run_stored_already_is_refused(self):
        runs = self.simulate("runs", "--commits", 2, "--runs", 1, "--segments", 4)
        first = os.path.join(runs, "commit-0000", "run-1.csv")
        self.qxcam("history", "add", first, "--db", self.db)
        before = self.listing(self.db)
        os.makedirs(self.path("elsewhere"))
        copy = self.path("elsewhere", "run-1.csv")
        shutil.copyfile(first, copy)
        shutil.copyfile(first[:-4] + ".json", copy[:-4] + ".json")
        for args in ([first], [os.path.join(runs, "commit-0001"), copy, "--commit", "x"]):
            with self.subTest(args):
                self.refused("history", "add", *args, "--db", self.db,
                             words=["is stored already", "run 1", "commit-0000"])
        self.refused("history", "add", os.path.join(runs, "commit-0001"),
                     os.path.join(runs, "commit-0001", "run-1.csv"), "--db", self.db,
                     words=["is given twice"])
        self.assertEqual(self.listing(self.db), before)

    def test_runs_of_another_path_go_to_their_own_series(self):
        five = self.simulate("five", "--commits", 1, "--runs", 1, "--segments", 5)
        six = self.simulate("six", "--commits", 1, "--runs", 1, "--segments", 6, "--seed", 2)
        self.qxcam("history", "add", os.path.join(five, "commit-0000"),
                   os.path.join(six, "commit-0000", "run-1.csv"), "--commit", "c", "--db", self.db)
        doc, _ = self.changes(self.db, status=0)
        self.assertEqual(sorted(s["segments"] for s in doc["series"]), [5, 6])
        self.assertEqual([c["runs"] for c in doc["commits"]], [2])

    def test_bad_runs_are_refused_and_the_history_left_as_it_was(self):
        runs = self.simulate("runs", "--commits", 2, "--runs", 1, "--segments", 4)
        self.qxcam("history", "add", os.path.join(runs, "commit-0000"), "--db", self.db)
        with open(self.db, "rb") as f:
            stored = f.read()
        good = os.path.join(runs, "commit-0001", "run-1.csv")
        broken = self.path("broken", "run.csv")
        os.makedirs(os.path.dirname(broken))
        with open(broken, "w") as f:
            f.write("frame,frame_ms,distance,loop\n1,10,0,0\n2,abc,5,0\n")
        plain = self.path("plain.csv")
        with open(plain, "w") as f:
            f.write("frame,frame_ms\n1,10\n")
        cases = [
            ([good, broken, "--path", os.path.join(runs, "path.quorFlyCam")],
             ["run.csv:3", "not a number"]),
            ([good, self.path("gone.csv")], ["gone.csv", "cannot read"]),
            ([plain, "--commit", "c"], ["plain.csv", "path this run flew is unknown"]),
            ([good, "--time", "tuesday"], ["--time tuesday", "not an ISO 8601 time"]),
            ([good, "--commit", " "], ["--commit", "not blank"]),
            ([good, "--warmup", "9loops"], ["9loops"]),
        ]
        for args, words in cases:
            with self.subTest(args):
                self.refused("history", "add", *args, "--db", self.db, words=words)
        with open(self.db, "rb") as f:
            self.assertEqual(f.read(), stored)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["broken", "history.sqlite", "plain.csv",
                                                         "runs"])

    def test_a_run_without_a_commit_is_refused(self):
        runs = self.simulate("runs", "--commits", 1, "--runs", 1, "--segments", 4)
        stats = os.path.join(runs, "commit-0000", "run-1.json")
        with open(stats) as f:
            doc = json.load(f)
        del doc["runs"][0]["provenance"]["build"]
        with open(stats, "w") as f:
            json.dump(doc, f)
        self.refused("history", "add", stats[:-5] + ".csv", "--db", self.db,
                     words=["no commit known", "--commit ID"])
        self.assertFalse(os.path.exists(self.db))


class HistoryStoreTests(HistoryTestCase):
    def test_what_is_not_a_history_is_refused_and_left_alone(self):
        runs = self.simulate("runs", "--commits", 1, "--runs", 1, "--segments", 4)
        run_folder = os.path.join(runs, "commit-0000")
        text = self.path("notes.txt")
        with open(text, "w") as f:
            f.write("not a database, but long enough to have a header of its own ....\n" * 4)
        other = self.path("other.sqlite")
        with sqlite3.connect(other) as connection:
            connection.execute("CREATE TABLE notes (body TEXT)")
        with open(other, "rb") as f:
            other_bytes = f.read()
        cases = [
            (["history", "add", run_folder, "--db", text], ["notes.txt", "not a SQLite database"]),
            (["history", "list", "--db", text], ["notes.txt", "not a SQLite database"]),
            (["history", "add", run_folder, "--db", other], ["other.sqlite", "something else"]),
            (["history", "changes", "--db", self.path("none.sqlite")],
             ["none.sqlite", "no such history"]),
            (["history", "add", run_folder, "--db",
              "postgresql://ci:s3cret@/nowhere?host=" + self.path("no-server")],
             ["postgresql://ci:***@/nowhere", "cannot connect"]),
            (["history", "list", "--db", "postgres://ci@/nowhere?host=" + self.path("no-server")],
             ["cannot connect"]),
        ]
        for args, words in cases:
            with self.subTest(args):
                line = self.refused(*args, words=words)
                self.assertNotIn("s3cret", line)
        with open(text) as f:
            self.assertTrue(f.read().startswith("not a database"))
        with open(other, "rb") as f:
            self.assertEqual(f.read(), other_bytes)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["notes.txt", "other.sqlite", "runs"])

    def check_adds_at_once(self, db):
        runs = self.simulate("runs", "--commits", 6, "--runs", 3, "--segments", 8,
                             "--frames-per-segment", 60)
        adds = [subprocess.Popen([TOOL, "history", "add", os.path.join(runs, commit), "--db", db],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                for commit in self.commits(runs)]
        for add in adds:
            out, err = add.communicate(timeout=300)
            self.assertEqual(add.returncode, 0, out + err)
        text = self.listing(db)
        self.assertIn("6 commits, 18 runs", text)
        ids = sorted(int(line.split()[1]) for line in text.splitlines()
                     if line.startswith("  run "))
        self.assertEqual(ids, list(range(1, 19)))

    def test_adds_at_once_all_go_in_on_sqlite(self):
        self.check_adds_at_once(self.db)

    def test_adds_at_once_all_go_in_on_postgresql(self):
        self.check_adds_at_once(self.postgres())

    def test_a_failed_add_leaves_a_postgresql_history_as_it_was(self):
        db = self.postgres()
        runs = self.simulate("runs", "--commits", 2, "--runs", 1, "--segments", 4)
        self.qxcam("history", "add", os.path.join(runs, "commit-0000"), "--db", db)
        before = self.listing(db)
        self.refused("history", "add", os.path.join(runs, "commit-0001"),
                     os.path.join(runs, "commit-0000", "run-1.csv"), "--db", db,
                     words=["is stored already"])
        self.assertEqual(self.listing(db), before)


class HistoryChangesTests(HistoryTestCase):
    # 150 frames a segment, so that a loop has the 100 its p99 needs there.
    STEP = ("--commits", 14, "--runs", 3, "--segments", 16, "--step", "8:5:1.08", "--seed", 3,
            "--frames-per-segment", 150)

    def check_step(self, doc):
        self.assertEqual(doc["schema"], 1)
        self.assertEqual(len(doc["commits"]), 14)
        self.assertEqual(len(doc["changes"]), 1, doc["changes"])
        change = doc["changes"][0]
        self.assertEqual(change["segment"], 5)
        self.assertEqual(change["commit"], "commit-0008")
        self.assertEqual(change["direction"], "slower")
        self.assertEqual(change["metric"], "median")
        self.assertAlmostEqual(change["ratio"], 1.08, delta=0.02)
        self.assertLess(change["ci"][0], change["ratio"])
        self.assertGreater(change["ci"][1], change["ratio"])
        self.assertLess(change["p"], 0.01)
        self.assertEqual((change["runs_before"], change["runs_after"]), (24, 18))

    def test_a_step_is_named_with_its_commit_and_segment(self):
        runs = self.simulate("runs", *self.STEP)
        self.add_all(runs, self.db)
        doc, status = self.changes(self.db)
        self.assertEqual(status, 1)
        self.check_step(doc)
        text = self.qxcam("history", "changes", "--db", self.db, status=1).stdout
        self.assertIn("verdict    slower: segment 5 at commit-0008 (+", text)
        # From a commit after it on, nothing is slower; from it on, it is.
        later, status = self.changes(self.db, "--since", "commit-0009")
        self.assertEqual((status, later["changes"], later["since"]), (0, [], "commit-0009"))
        at, status = self.changes(self.db, "--since", "commit-0008")
        self.assertEqual((status, len(at["changes"])), (1, 1))
        # A metric of the tails sees it too.
        tail, _ = self.changes(self.db, "--metric", "p99")
        self.assertEqual([(c["segment"], c["metric"]) for c in tail["changes"]], [(5, "p99")])

    def test_sqlite_and_postgresql_give_the_same_json(self):
        db = self.postgres()
        runs = self.simulate("runs", *self.STEP)
        self.add_all(runs, self.db)
        self.add_all(runs, db)
        from_sqlite, _ = self.changes(self.db)
        from_postgres, _ = self.changes(db)
        self.check_step(from_postgres)
        self.assertEqual(from_postgres, from_sqlite)
        self.assertEqual(run("history", "changes", "--db", db, "--json", "-").stdout,
                         run("history", "changes", "--db", self.db, "--json", "-").stdout)

    def test_a_faster_change_exits_0_and_bad_use_2(self):
        runs = self.simulate("runs", "--commits", 10, "--runs", 3, "--segments", 6,
                             "--step", "4:-1:0.85")
        self.add_all(runs, self.db)
        doc, status = self.changes(self.db, status=0)
        self.assertEqual({c["direction"] for c in doc["changes"]}, {"faster"})
        self.assertEqual({c["commit"] for c in doc["changes"]}, {"commit-0004"})
        self.assertIn(None, [c["segment"] for c in doc["changes"]])
        for args, words in [(["--since", "nope"], ["--since nope", "no such commit"]),
                            (["--metric", "p95"], ["--metric p95"]),
                            (["--alpha", "2"], ["--alpha"]),
                            (["--threshold", "0"], ["--threshold"])]:
            with self.subTest(args):
                self.refused("history", "changes", "--db", self.db, *args, words=words)


class HistoryPageTests(HistoryTestCase):
    def setUp(self):
        super().setUp()
        # A seed whose history puts the step, alone, on its commit (97 of 100 do).
        history = ("--runs", 2, "--segments", 6, "--step", "7:2:1.12", "--seed", 2)
        runs = self.simulate("runs", "--commits", 12, *history)
        self.add_all(runs, self.db)
        # A commit whose name is markup: the page shows it as text.
        more = self.simulate("more", "--commits", 13, "--first-commit", 12, *history)
        self.qxcam("history", "add", os.path.join(more, "commit-0012"), "--db", self.db,
                   "--commit", "<b>bold</b>")
        self.page = self.path("history.html")
        self.qxcam("history", "html", "-o", self.page, "--db", self.db)
        with open(self.page, encoding="utf-8") as f:
            self.html = f.read()

    def test_the_page_stands_alone(self):
        self.assertTrue(self.html.startswith("<!DOCTYPE html>"))
        for word in ("<script", "src=", "href=", "@import", "url("):
            self.assertNotIn(word, self.html)
        self.assertNotIn("<b>bold</b>", self.html)
        self.assertIn("&lt;b&gt;bold&lt;/b&gt;", self.html)
        # A chart for the whole loop and for each segment, and the top view.
        self.assertEqual(self.html.count('<svg xmlns="http://www.w3.org/2000/svg" class="chart"'),
                         7)
        self.assertEqual(self.html.count('class="top-view"'), 1)
        # The top view draws each segment in the colour of its latest change.
        strokes = {name: stroke for stroke, name in re.findall(
            r'<polyline fill="none" stroke="(#[0-9a-f]{6})"[^>]*><title>(segment \d+)</title>',
            self.html)}
        self.assertEqual(sorted(strokes), [f"segment {s}" for s in range(6)])
        self.assertNotEqual(strokes["segment 2"], strokes["segment 0"])
        self.assertEqual(len({strokes[f"segment {s}"] for s in (0, 1, 3, 4, 5)}), 1)

    def browser(self, *args):
        browser = chromium()
        if not browser:
            self.skipTest("no Chromium (install Debian's chromium, or set QXCAM_CHROMIUM)")
        profile = tempfile.mkdtemp(dir=self.tmp)
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses its sandbox to root
        return subprocess.run([browser, *flags, *args, "file://" + self.page],
                              capture_output=True, text=True, timeout=180)

    def test_a_browser_shows_the_charts_the_table_and_the_changes(self):
        dom = self.browser("--dump-dom").stdout
        self.assertIn('<table class="changes">', dom)
        self.assertIn('<td class="commit">commit-0007</td>', dom)
        self.assertEqual(dom.count('class="chart"'), 7)
        self.assertIn('class="slower" text-anchor="middle">commit-0007 +', dom)
        self.assertIn("2 +", dom)  # the top view names segment 2's change
        self.assertIn("&lt;b&gt;bold&lt;/b&gt;", dom)

    def test_its_screenshot_is_not_blank(self):
        shot = self.path("shot.png")
        self.browser("--window-size=1000,900", f"--screenshot={shot}")
        width, height, pixels = read_png(shot)
        self.assertEqual((width, height), (1000, 900))
        colours = {}
        for p in pixels:
            colours[p] = colours.get(p, 0) + 1
        background = max(colours, key=colours.get)
        drawn = len(pixels) - colours[background]
        self.assertGreater(len(colours), 100)
        self.assertGreater(drawn, len(pixels) // 10)
        # The slower change's red is on it (the table, the chart's label).
        self.assertTrue(any(abs(r - 0xb3) < 12 and abs(g - 0x17) < 12 and abs(b - 0x2b) < 12
                            for r, g, b in colours), "no red of a slower change")


def read_png(file):
    """Width, height and the (r, g, b) of every pixel of an 8-bit RGB or
    RGBA PNG."""
    with open(file, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "an unexpected PNG"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    pixels = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels.extend(tuple(row[i:i + 3]) for i in range(0, stride, channels))
        previous = row
    return width, height, pixels


if __name__ == "__main__":
    unittest.main()
