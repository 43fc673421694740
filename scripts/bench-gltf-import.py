#!/usr/bin/env python3
"""Times `qxcam import` of one large glTF camera animation both ways in one
run: from the knots qxcam marked in it, and spread into knots along its
path (--knots 1000, --every 10), which samples the animation. The asset is
the sample flight written by `qxcam gltf` at a key rate that gives about a
million keys. The imports run interleaved, ROUNDS rounds of one of each,
and the medians and the ratios to the marked import are printed.

    python3 scripts/bench-gltf-import.py [--tool QXCAM] [--rounds 7] [--fps 47200]

The default tool is build/linux/bin/qxcam; 47200 key frames a second give
1.0 M keys over the sample's 21.2 s.
"""
import argparse
import json
import os
import statistics
import struct
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIDES = [("marked", []), ("--knots 1000", ["--knots", "1000"]), ("--every 10", ["--every", "10"])]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "linux", "bin", "qxcam"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--fps", default="47200")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        asset = os.path.join(scratch, "flight.glb")
        sample = os.path.join(ROOT, "examples", "flight", "base", "__worlds", "sample.quorFlyCam")
        subprocess.run([args.tool, "gltf", sample, "-o", asset, "--fps", args.fps], check=True,
                       stdout=subprocess.DEVNULL)
        with open(asset, "rb") as f:
            data = f.read()
        (length,) = struct.unpack_from("<I", data, 12)
        keys = json.loads(data[20:20 + length])["accessors"][0]["count"]
        print(f"asset: {keys} keys, {len(data)} bytes")
        times = {name: [] for name, _ in SIDES}
        out = os.path.join(scratch, "out.quorFlyCam")
        for _ in range(args.rounds):
            for name, extra in SIDES:
                start = time.perf_counter()
                subprocess.run([args.tool, "import", asset, "-o", out, *extra], check=True,
                               stdout=subprocess.DEVNULL)
                times[name].append(time.perf_counter() - start)
        base = statistics.median(times["marked"])
        for name, _ in SIDES:
            m = statistics.median(times[name])
            print(f"{name:14} median {m:.3f} s over {args.rounds} rounds, "
                  f"{m / base:.2f}x the marked import")


if __name__ == "__main__":
    main()
