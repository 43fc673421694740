#!/usr/bin/env python3
"""How long qxcam history takes on long histories and long runs.

- `history changes` over histories of 1,000 commits of the simulated host
  on 16 segments (one and three runs a commit), on SQLite and, given a
  server, on PostgreSQL: the whole command, reading the history included.
- `history add` of a run of 1,000,000 frames beside `report` of the same
  run.

Each is run five times; the medians are printed.

    history_speed.py QXCAM SIMULATE WORK_FOLDER [POSTGRES_URL]

POSTGRES_URL is a server whose user may make databases.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time
import urllib.parse

REPETITIONS = 5


def seconds(command, allowed=(0,)):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    took = time.perf_counter() - start
    if result.returncode not in allowed:
        sys.exit(f"{' '.join(command)} failed: {result.stderr}")
    return took


def median_seconds(command, before=None, allowed=(0,)):
    times = []
    for _ in range(REPETITIONS):
        if before:
            before()
        times.append(seconds(command, allowed))
    return statistics.median(times)


def fresh_postgres(server, name):
    subprocess.run(["psql", server, "-q", "-c", f"DROP DATABASE IF EXISTS {name} WITH (FORCE)"],
                   check=True, capture_output=True)
    subprocess.run(["psql", server, "-q", "-c", f"CREATE DATABASE {name}"], check=True,
                   capture_output=True)
    parts = urllib.parse.urlsplit(server)
    return urllib.parse.urlunsplit(parts._replace(path="/" + name))


def main():
    qxcam, simulate, work = sys.argv[1:4]
    server = sys.argv[4] if len(sys.argv) > 4 else ""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    print("| History | Store | `add` of all (one process) | `changes` |")
    print("|---|---|---|---|")
    for runs in (1, 3):
        folder = os.path.join(work, f"commits-{runs}")
        subprocess.run([simulate, folder, "--commits", "1000", "--runs", str(runs),
                        "--segments", "16", "--step", "600:5:1.08"], check=True)
        commits = sorted(os.path.join(folder, d) for d in os.listdir(folder)
                         if d.startswith("commit-"))
        stores = [("SQLite", os.path.join(work, f"history-{runs}.sqlite"))]
        if server:
            stores.append(("PostgreSQL", fresh_postgres(server, f"qxcam_bench_{runs}")))
        for name, db in stores:
            added = seconds([qxcam, "history", "add", *commits, "--db", db])
            took = median_seconds([qxcam, "history", "changes", "--db", db, "--json",
                                   os.path.join(work, "changes.json")], allowed=(0, 1))
            print(f"| 1,000 commits x {runs} run{'s' if runs > 1 else ''}, 16 segments | {name} "
                  f"| {added:.2f} s | {took:.3f} s |")

    print()
    print("| Run | `report` | `history add`, SQLite | `history add`, PostgreSQL |")
    print("|---|---|---|---|")
    big = os.path.join(work, "big")
    subprocess.run([simulate, big, "--commits", "1", "--runs", "1", "--segments", "16",
                    "--frames-per-segment", "250", "--loops", "250"], check=True)
    csv = os.path.join(big, "commit-0000", "run-1.csv")
    with open(csv) as f:
        frames = sum(1 for _ in f) - 1
    db = os.path.join(work, "big.sqlite")

    def remove_db():
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(db + suffix):
                os.remove(db + suffix)

    def figure(took):
        return f"{took:.2f} s ({took / frames * 1e9:.0f} ns a frame)"

    report = median_seconds([qxcam, "report", csv])
    add = median_seconds([qxcam, "history", "add", csv, "--db", db], before=remove_db)
    on_server = "-"
    if server:
        url = fresh_postgres(server, "qxcam_bench_big")
        on_server = figure(median_seconds([qxcam, "history", "add", csv, "--db", url],
                                          before=lambda: fresh_postgres(server, "qxcam_bench_big")))
    print(f"| {frames:,} frames | {figure(report)} | {figure(add)} | {on_server} |")


if __name__ == "__main__":
    main()
