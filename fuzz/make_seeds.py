#!/usr/bin/env python3
"""Writes the seed corpus of the export-sequence fuzzer into
CORPUS/qxcam_fuzz_export_sequence/: short call sequences in the fuzzer's
encoding. The seeds of the format fuzzers (path files, knot CSV
and JSON) come from the C++ seed maker on the shared format library,
fuzz/make_seeds.cpp. scripts/fuzz.sh runs both before every run; the
output is deterministic.

    make_seeds.py CORPUS
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


# The export-sequence encoding (fuzz/fuzz_export_sequence.cpp and
# fuzz/input_decoder.h): one opcode byte, then the arguments.
OPS = ["Initialize", "Finalize", "StartRecording", "AddKnot", "AddKnotAliased",
       "StopRecording", "SavePath", "LoadPath", "Play", "Stop", "Pause", "GetLength",
       "SetPosition", "Update", "SetSpeed", "SetBank", "SetNumLoops", "GetPosition",
       "Getters", "PutRawFile", "PutPathFile", "FailAllocation", "LimitTransfers",
       "AddManyKnots"]
TABLE = {0.0: 0, 1.0: 1, -1.0: 2, 0.5: 3, "dt": 4, 75.0: 5, 0.1: 6, 100.0: 7, 1e6: 8,
         -1e6: 9, 1e-6: 10, 1e30: 11, -1e30: 12, "max": 13, "-max": 14, "min": 15,
         "denormal": 16, "inf": 17, "-inf": 18, "nan": 19, "-0": 20, 3.0: 21, 7.5: 22,
         1e3: 23, 5.0: 24, -0.5: 25, 1e-30: 26, 2e9: 27, 1e12: 28, -7.5: 29}
TABLE_SIZE = 30


def op(name):
    return bytes([OPS.index(name)])


def f(value):
    """A float argument: a table entry, a half from -10 to 38.5, or raw."""
    if value in TABLE and not (isinstance(value, float) and value != value):
        return bytes([TABLE[value]])
    if isinstance(value, (int, float)) and -10 <= value <= 38.5 and (value * 2) == int(value * 2):
        return bytes([TABLE_SIZE + int((value + 10) * 2)])
    return b"\x80" + struct.pack("<f", value)


def i(value):
    if -8 <= value <= 119:
        return bytes([value + 8])
    return b"\x80" + struct.pack("<i", value)


def knot(px, py, pz, dx=0.0, dy=0.0, dz=1.0):
    return op("AddKnot") + f(px) + f(py) + f(pz) + f(dx) + f(dy) + f(dz)


def record(points, closed=1):
    out = op("StartRecording")
    for p in points:
        out += knot(*p)
    return out + op("StopRecording") + i(closed)


def updates(dt, n):
    return (op("Update") + f(dt)) * n


SQUARE = [(0, 0, 0, 0, 0, 1), (0, 0, 20, 1, 0, 0), (20, 0, 20, 0, 0, -1), (20, 0, 0, -1, 0, 0)]
TRIANGLE = [(0, 0, 0), (10, 0, 0), (10, 10, 0)]


def export_sequence_seeds():
    eleven = [(k, k % 3, -k) for k in range(11)]
    return {
        "record_and_play": op("Initialize") + record(SQUARE) + op("SetNumLoops") + i(2) +
        op("Play") + updates("dt", 8) + updates(0.5, 4) + op("Getters") + op("GetPosition") +
        op("GetLength") + op("Finalize"),
        "save_and_load": op("Initialize") + record(TRIANGLE) + op("SavePath") + bytes([0]) +
        op("StartRecording") + knot(1, 2, 3) + op("LoadPath") + bytes([0]) + op("Play") +
        updates(0.1, 3) + op("SetPosition") + f(25.0) + updates("dt", 2) + op("Pause") +
        op("SetBank") + f(3.0) + op("Play") + op("Update") + f(10.0) + op("Finalize"),
        "allocation_failures": op("Initialize") + op("FailAllocation") + bytes([1]) +
        record(eleven) + op("FailAllocation") + bytes([2]) + op("SetBank") + f(1.0) +
        op("SavePath") + bytes([1]) + op("FailAllocation") + bytes([0]) + op("LoadPath") +
        bytes([1]) + op("Play") + updates(1.0, 3) + op("Finalize"),
        "short_transfers": op("Initialize") + record(SQUARE) + op("LimitTransfers") +
        bytes([10, 255]) + op("SavePath") + bytes([2]) + op("LimitTransfers") + bytes([255, 20]) +
        op("SavePath") + bytes([2]) + op("LoadPath") + bytes([2]) + op("Finalize"),
        "hostile_values": op("Initialize") + op("StartRecording") + knot("nan", 0, 0) +
        knot("inf", "-inf", 0, "nan", 0, 0) + op("AddKnotAliased") + f("max") + f("-max") +
        f(1e30) + op("StopRecording") + i(0) + op("SetSpeed") + f(1e30) + op("SetNumLoops") +
        i(2147483647) + op("Play") + op("Update") + f("max") + op("Update") + f("nan") +
        op("SetPosition") + f("inf") + op("SetPosition") + f(-1e30) + op("Update") + f(-1.0) +
        op("SetBank") + f("nan") + op("Finalize"),
        "zero_chords_and_huge_steps": op("Initialize") + record([(5, 5, 5)] * 3) +
        op("SetNumLoops") + i(2147483647) + op("Play") + op("Update") + f(1e30) +
        record(TRIANGLE) + op("SetNumLoops") + i(1000000) + op("Play") + op("Update") +
        f(1e12) + op("SetPosition") + f(1e30) + op("Update") + f("dt") + op("Finalize"),
        "files_from_input": op("Initialize") + op("PutPathFile") + bytes([0]) + i(3) + bytes([3]) +
        b"".join(f(v) for v in (0, 0, 0, 0, 0, 1, 10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1)) +
        bytes([255]) + op("LoadPath") + bytes([0]) + op("PutRawFile") + bytes([1, 8]) +
        b"FLY CAM " + op("LoadPath") + bytes([1]) + op("Play") + updates(0.2, 3) +
        op("Initialize") + op("LoadPath") + bytes([0]) + op("Finalize") + op("Update") + f(1.0),
        "past_the_spline_table": op("Initialize") + op("StartRecording") + op("AddManyKnots") +
        bytes([210]) + f(0.0) + f(0.0) + f(0.0) + f(2.0) + f(3.0) + f(1.0) + f(1.0) + f(0.0) +
        f(0.0) + op("StopRecording") + i(1) + op("SetSpeed") + f(1e3) + op("Play") +
        updates(1.0, 6) + op("SetPosition") + f(1e6) + op("Update") + f(0.5) + op("SavePath") +
        bytes([0]) + op("LoadPath") + bytes([0]) + op("Finalize"),
        "without_camera": op("Play") + op("Update") + f(1.0) + op("Getters") + op("Finalize") +
        op("Initialize") + op("Initialize") + record(TRIANGLE) + op("Finalize") + op("Stop"),
    }


def write(directory, seeds):
    if os.path.isdir(directory):
        shutil.rmtree(directory)
    os.makedirs(directory)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py CORPUS")
    corpus = sys.argv[1]
    write(os.path.join(corpus, "qxcam_fuzz_export_sequence"), export_sequence_seeds())


if __name__ == "__main__":
    main()
