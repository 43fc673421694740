#!/usr/bin/env python3
"""`qxcam import` of glTF camera animations, and the glTF export's edges.

The groups of cases are unittest classes; ctest runs one class per test:

    test_gltf_import.py GltfRoundTripTests

Environment: as test_cli.py.
"""

import base64
import json
import math
import os
import resource
import shutil
import struct
import subprocess
import unittest
import urllib.parse

import test_cli
from test_cli import CameraTrack, ToolTestCase, f32, read_gltf, read_path_file, run

S = math.sqrt(0.5)


def pack_floats(values):
    return struct.pack(f"<{len(values)}f", *values)


class Asset:
    """A glTF asset built in memory: JSON parts and one binary buffer."""

    def __init__(self):
        self.doc = {"asset": {"version": "2.0"}, "buffers": [], "bufferViews": [],
                    "accessors": [], "nodes": [], "scenes": [{"nodes": []}], "scene": 0}
        self.bin = b""

    def accessor(self, values, kind):
        width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[kind]
        flat = [v for value in values for v in (value if width > 1 else (value,))]
        self.doc["bufferViews"].append(
            {"buffer": 0, "byteOffset": len(self.bin), "byteLength": 4 * len(flat)})
        self.bin += pack_floats(flat)
        acc = {"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": 5126,
               "count": len(flat) // width, "type": kind}
        if kind == "SCALAR":
            acc["min"], acc["max"] = [min(flat)], [max(flat)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def animate(self, node, path, times, values, interpolation="LINEAR"):
        kind = "VEC4" if path == "rotation" else "VEC3"
        animations = self.doc.setdefault("animations", [{"samplers": [], "channels": []}])
        samplers = animations[0]["samplers"]
        samplers.append({"input": self.accessor(times, "SCALAR"),
                         "output": self.accessor(values, kind),
                         "interpolation": interpolation})
        animations[0]["channels"].append(
            {"sampler": len(samplers) - 1, "target": {"node": node, "path": path}})

    def write(self, path, bin_name=None):
        """As .glb, as .gltf with the buffer embedded, or with it in
        `bin_name` beside the file."""
        doc = json.loads(json.dumps(self.doc))
        doc["buffers"] = [{"byteLength": len(self.bin)}]
        if path.endswith(".glb"):
            text = json.dumps(doc).encode()
            text += b" " * (-len(text) % 4)
            data = self.bin + b"\0" * (-len(self.bin) % 4)
            out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(data))
            out += struct.pack("<II", len(text), 0x4E4F534A) + text
            out += struct.pack("<II", len(data), 0x004E4942) + data
            with open(path, "wb") as f:
                f.write(out)
            return path
        if bin_name:
            doc["buffers"][0]["uri"] = bin_name
            bin_path = os.path.join(os.path.dirname(path), urllib.parse.unquote(bin_name))
            os.makedirs(os.path.dirname(bin_path), exist_ok=True)
            with open(bin_path, "wb") as f:
                f.write(self.bin)
        else:
            doc["buffers"][0]["uri"] = ("data:application/octet-stream;base64,"
                                        + base64.b64encode(self.bin).decode())
        with open(path, "w") as f:
            json.dump(doc, f)
        return path


def rig_asset(translation="LINEAR"):
    """A camera ("lens") under a parent ("rig") that is moved by (10, 0, 0),
    turned 90 degrees about +y and scaled by 2. The lens moves through
    (0,0,0), (0,1,-3), (0,4,-6) at 0, 0.5 and 2 s, and turns with a
    CUBICSPLINE: identity at 0 s leaving with tangent (0, 2, 0, 0), a half
    turn about y at 1 s, three quarters at 2 s."""
    a = Asset()
    a.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
    a.doc["nodes"] = [
        {"name": "rig", "translation": [10, 0, 0], "rotation": [0, S, 0, S], "scale": [2, 2, 2],
         "children": [1]},
        {"name": "lens", "camera": 0},
    ]
    a.doc["scenes"] = [{"nodes": [0]}]
    a.animate(1, "translation", [0, 0.5, 2], [(0, 0, 0), (0, 1, -3), (0, 4, -6)], translation)
    zero = (0, 0, 0, 0)
    a.animate(1, "rotation", [0, 1, 2],
              [zero, (0, 0, 0, 1), (0, 2, 0, 0),
               zero, (0, 1, 0, 0), zero,
               zero, (0, S, 0, -S), zero], "CUBICSPLINE")
    return a


# The rig's knots in the library's frame (z mirrored), worked by hand. The
# world transform maps a lens point p to (10, 0, 0) + Ry(90)(2p), and
# Ry(90) takes (x, y, z) to (z, y, -x); the lens looks along its -z.
#  t = 0:   p = 0; identity rotation, looks along -z -> world -x.
#  t = 0.5: a key of the translation: (0,1,-3) -> (4, 2, 0). The rotation is
#           halfway between its keys: with s = 0.5 the Hermite weights are
#           1/2, 1/8, 1/2, -1/8, so q = (0,0,0,1)/2 + (0,2,0,0)/8 +
#           (0,1,0,0)/2 = (0, 0.75, 0, 0.5): a turn about y by theta with
#           sin = 12/13 and cos = -5/13. The lens then looks along
#           (-12/13, 0, 5/13), in the world (5/13, 0, 12/13).
#  t = 1:   LINEAR translation a third of the way from 0.5 to 2 s:
#           (0, 2, -4) -> (2, 4, 0) (STEP holds the 0.5 s key: (4, 2, 0)).
#           Half turn: looks along +z, in the world +x.
#  t = 2:   (0, 4, -6) -> (-2, 8, 0); three quarters: looks along +x, in
#           the world -z.
RIG_KNOTS = [
    ((10, 0, 0), (-1, 0, 0)),
    ((4, 2, 0), (5 / 13, 0, -12 / 13)),
    ((2, 4, 0), (1, 0, 0)),
    ((-2, 8, 0), (0, 0, 1)),
]
RIG_STEP_POSITION_AT_1S = (4, 2, 0)
KNOT_TOL = 1e-5


# glTF's samplers, as the glTF format defines them, for expected values
# worked out apart from the tool: times and values as the asset stores them
# (32-bit floats), the arithmetic in double.
def quat_normalized(q):
    n = math.sqrt(sum(c * c for c in q))
    return tuple(c / n for c in q)


def slerp(a, b, s):
    dot = sum(x * y for x, y in zip(a, b))
    if dot < 0:  # the shorter way round
        b, dot = tuple(-c for c in b), -dot
    theta = math.acos(min(dot, 1.0))
    wa, wb = math.sin((1 - s) * theta) / math.sin(theta), math.sin(s * theta) / math.sin(theta)
    return quat_normalized([wa * x + wb * y for x, y in zip(a, b)])


def sampler_at(times, values, interpolation, t, rotation):
    """The sampler's value at t: held before the first and after the last
    key; CUBICSPLINE values are (in-tangent, value, out-tangent) per key."""
    times = [f32(x) for x in times]
    values = [tuple(f32(c) for c in v) for v in values]
    cubic = interpolation == "CUBICSPLINE"
    value = (lambda k: values[3 * k + 1]) if cubic else (lambda k: values[k])
    if t <= times[0] or t >= times[-1]:
        v = value(0 if t <= times[0] else len(times) - 1)
    else:
        k = max(i for i in range(len(times) - 1) if times[i] <= t)
        td = times[k + 1] - times[k]
        s = (t - times[k]) / td
        if interpolation == "STEP":
            v = value(k)
        elif interpolation == "LINEAR":
            a, b = value(k), value(k + 1)
            v = slerp(a, b, s) if rotation else tuple(x + (y - x) * s for x, y in zip(a, b))
        else:
            v0, b0, v1, a1 = value(k), values[3 * k + 2], value(k + 1), values[3 * (k + 1)]
            v = tuple((2 * s**3 - 3 * s**2 + 1) * p0 + td * (s**3 - 2 * s**2 + s) * m0
                      + (-2 * s**3 + 3 * s**2) * p1 + td * (s**3 - s**2) * m1
                      for p0, m0, p1, m1 in zip(v0, b0, v1, a1))
    return quat_normalized(v) if rotation else v


def rotated(q, v):
    """v turned by the unit quaternion q = (x, y, z, w)."""
    u, w = q[:3], q[3]

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    uv = cross(u, v)
    uuv = cross(u, uv)
    return tuple(v[i] + 2 * (w * uv[i] + uuv[i]) for i in range(3))


def turn(degrees_y, degrees_x=0.0, sign=1.0):
    """A unit quaternion: a turn about x, then about y (q_y * q_x)."""
    hy, hx = math.radians(degrees_y) / 2, math.radians(degrees_x) / 2
    qy = (0.0, math.sin(hy), 0.0, math.cos(hy))
    qx = (math.sin(hx), 0.0, 0.0, math.cos(hx))
    x1, y1, z1, w1 = qy
    x2, y2, z2, w2 = qx
    q = (w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
         w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2)
    return tuple(sign * c for c in q)


class GltfImportCase(ToolTestCase):
    def imported(self, asset, *extra):
        """The knots (as stored, closing copy included) and stdout of an import."""
        out = self.path("imported.quorFlyCam")
        result = self.ok("import", asset, "-o", out, *extra)
        return read_path_file(out)[1], result.stdout

    def assertKnotsNear(self, knots, expected):
        self.assertEqual(len(knots), len(expected))
        for k, ((p, d), (ep, ed)) in enumerate(zip(knots, expected)):
            for got, want in ((p, ep), (d, ed)):
                for a, b in zip(got, want):
                    self.assertAlmostEqual(a, b, delta=KNOT_TOL, msg=f"knot {k}: {got} vs {want}")


class GltfRoundTripTests(GltfImportCase):
    def test_exported_flights_import_bit_for_bit(self):
        # The sample, and a square with values that need every digit.
        awkward = self.square_file("awkward.quorFlyCam", knots=[
            ((0.1, -123456.79, 1e-7), (0.6, 0.000123, -0.8)),
            ((3.4028235e32, 2.5, -0.0), (1, 0, 0)),
            ((7, 8, 9), (-0.3333333, 0.5, 0.25)),
        ])
        for source, speed in ((test_cli.SAMPLE, "75"), (awkward, "1e31")):
            for ext in (".gltf", ".glb"):
                with self.subTest(os.path.basename(source) + ext):
                    asset = self.path("flight" + ext)
                    self.ok("gltf", source, "-o", asset, "--fps", "7", "--speed", speed)
                    knots, stdout = self.imported(asset)
                    self.assertIn("knots that qxcam marked", stdout)
                    with open(source, "rb") as a, open(self.path("imported.quorFlyCam"), "rb") as b:
                        self.assertEqual(a.read(), b.read())

    def test_marks_of_a_changed_animation_are_not_used(self):
        asset = self.path("flight.gltf")
        self.ok("gltf", test_cli.SAMPLE, "-o", asset, "--fps", "1")
        doc, buffer = read_gltf(asset)
        keys = doc["accessors"][0]["count"]
        # Move the camera's second key up by 5, as an edit in a 3D tool would.
        at = doc["bufferViews"][1].get("byteOffset", 0) + 12 + 4
        (y,) = struct.unpack_from("<f", buffer, at)
        buffer = buffer[:at] + struct.pack("<f", y + 5) + buffer[at + 4:]
        doc["buffers"][0]["uri"] = ("data:application/octet-stream;base64,"
                                    + base64.b64encode(buffer).decode())
        with open(asset, "w") as f:
            json.dump(doc, f)
        knots, stdout = self.imported(asset)
        self.assertIn("do not match", stdout)
        self.assertIn(f"each of its {keys} key times", stdout)
        self.assertAlmostEqual(knots[1][0][1], f32(y + 5), delta=1e-4)

    def test_resampled_at_equal_distances(self):
        # The asset's LINEAR keys make the animated path a polyline; each
        # knot must lie on it, at equal arc lengths from the one before.
        asset = self.path("flight.glb")
        self.ok("gltf", test_cli.SAMPLE, "-o", asset)
        doc, buffer = read_gltf(asset)
        keys = [(x, y, -z) for x, y, z in CameraTrack(doc, buffer).positions]
        along = [0.0]
        for a, b in zip(keys, keys[1:]):
            along.append(along[-1] + math.dist(a, b))
        length = along[-1]

        def arc(p):
            """Where p lies along the polyline, and how far off it."""
            best = (math.inf, 0.0)
            for i, (a, b) in enumerate(zip(keys, keys[1:])):
                ab = [v - u for u, v in zip(a, b)]
                f = sum(x * y for x, y in zip(ab, [v - u for u, v in zip(a, p)]))
                f = min(max(f / max(sum(x * x for x in ab), 1e-30), 0.0), 1.0)
                off = math.dist(p, [u + f * w for u, w in zip(a, ab)])
                best = min(best, (off, along[i] + f * (along[i + 1] - along[i])))
            return best

        for extra, gap in [(["--knots", "20"], length / 20), (["--every", "100"], 100.0)]:
            with self.subTest(" ".join(extra)):
                knots, stdout = self.imported(asset, *extra)
                self.assertNotIn("marked", stdout)
                placed = [arc(p) for p, _ in knots[:-1]]  # without the closing copy
                self.assertEqual(len(placed), math.ceil(length / gap - 1e-9))
                for k, (off, at) in enumerate(placed):
                    self.assertLess(off, 1e-3, k)
                    self.assertAlmostEqual(at, k * gap, delta=1e-3 * gap, msg=k)

    def test_the_first_key_is_at_time_zero_however_fast(self):
        for speed in ("75", "1e20"):
            with self.subTest(speed):
                asset = self.path("fast.gltf")
                self.ok("gltf", test_cli.SAMPLE, "-o", asset, "--speed", speed)
                doc, buffer = read_gltf(asset)
                (first,) = struct.unpack_from("<f", buffer, doc["bufferViews"][0].get("byteOffset", 0))
                self.assertEqual(first, 0.0)
                # The rest pose is knot 0, mirrored in z.
                self.assertEqual(doc["nodes"][0]["translation"], [0.0, 40.0, 300.0])

    def test_a_file_name_that_is_not_utf8(self):
        name = os.path.join(self.tmp.encode(), b"caf\xe9.quorFlyCam")
        shutil.copyfile(test_cli.SAMPLE, name)
        for ext in (b".gltf", b".glb"):
            with self.subTest(ext):
                asset = os.path.join(self.tmp.encode(), b"caf\xe9" + ext)
                result = run("gltf", os.fsdecode(name), "-o", os.fsdecode(asset))
                self.assertEqual(result.returncode, 0, result.stderr)
                doc, _ = read_gltf(asset)
                self.assertEqual(doc["nodes"][0]["name"], "caf\\xe9")


class GltfHandMadeTests(GltfImportCase):
    def test_parent_transform_and_cubicspline_rotation(self):
        rig = rig_asset()
        for name, bin_name in [("rig.gltf", None), ("rig.glb", None), ("split.gltf", "rig.bin"),
                               ("nested.gltf", "bins/../bins/rig%20data.bin")]:
            with self.subTest(name):
                knots, stdout = self.imported(rig.write(self.path(name), bin_name))
                self.assertIn('node "lens", a knot at each of its 4 key times', stdout)
                self.assertKnotsNear(knots[:-1], RIG_KNOTS)
                self.assertEqual(knots[-1], knots[0])  # the closing copy

    def test_step_holds_the_key_and_node_is_chosen_by_name(self):
        asset = rig_asset("STEP")
        asset.doc["nodes"].append({"name": "still", "camera": 0})
        asset.doc["nodes"][0]["children"].append(2)
        knots, _ = self.imported(asset.write(self.path("step.glb")), "--node", "lens")
        self.assertKnotsNear([knots[2]], [(RIG_STEP_POSITION_AT_1S, RIG_KNOTS[2][1])])

    def test_a_camera_carried_by_its_animated_parent(self):
        # The lens itself is still; the rig flies it along x, turning it to
        # look along -z then +x. The first camera node ("still") is not
        # animated and is passed over.
        a = Asset()
        a.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
        a.doc["nodes"] = [{"name": "still", "camera": 0}, {"name": "rig", "children": [2]},
                          {"name": "lens", "camera": 0, "translation": [0, 1, 0]}]
        a.doc["scenes"] = [{"nodes": [0, 1]}]
        a.animate(1, "translation", [0, 4], [(0, 0, 0), (40, 0, 0)])
        a.animate(1, "rotation", [0, 4], [(0, 0, 0, 1), (0, -S, 0, S)])
        knots, stdout = self.imported(a.write(self.path("carried.gltf")), "--knots", "3", "--open")
        self.assertIn('node "lens", 3 knots spread evenly along its path of 40', stdout)
        # Halfway the rig has turned 45 degrees to the right.
        self.assertKnotsNear(knots[:-1], [((0, 1, 0), (0, 0, 1)),
                                          ((20, 1, 0), (S, 0, S)),
                                          ((40, 1, 0), (1, 0, 0))])

    def test_a_loop_that_closes_to_rounding_ends_on_the_closing_copy(self):
        # A 3D tool's loop ends near its start, not on it; within rounding
        # the end is taken as the closing copy, beyond it as a knot.
        for end, recorded in [((0, 0, 1e-6), 3), ((0, 0, 1e-3), 4)]:
            with self.subTest(end=end):
                a = Asset()
                a.doc["cameras"] = [{"type": "perspective",
                                     "perspective": {"yfov": 0.8, "znear": 0.1}}]
                a.doc["nodes"] = [{"camera": 0}]
                a.animate(0, "translation", [0, 1, 2, 3], [(0, 0, 0), (10, 0, 0), (10, 0, 10), end])
                knots, stdout = self.imported(a.write(self.path("loop.glb")))
                self.assertIn(f"{recorded} knots recorded", stdout)
                self.assertEqual(knots[-1], knots[0])


class GltfSamplerTests(GltfImportCase):
    # Translation and rotation keys at uneven times, several a second, each
    # track's keys between the other's, so that every knot (one at each key
    # time of either) evaluates one track between its keys. The rotation
    # starts after and ends before the translation, so that it is held at
    # both ends; key 4 of it is written as -q, the same turn, to be slerped
    # the short way.
    T_TIMES = [0.0, 0.15, 0.4, 0.45, 1.1, 1.3, 2.0]
    T_VALUES = [(0, 0, 0), (2, 0.5, -1), (3, 1, -4), (3.5, 0.8, -4.2), (8, 2, -9), (9, 2.5, -9.5),
                (15, 1, -20)]
    R_TIMES = [0.05, 0.1, 0.3, 0.7, 0.75, 1.2]
    R_VALUES = [turn(0), turn(40, 10), turn(95, -5), turn(150), turn(185, 8, sign=-1.0),
                turn(260, -12)]

    @staticmethod
    def tangents(values, scale):
        """CUBICSPLINE triples: each value with in- and out-tangents of its own."""
        out = []
        for k, v in enumerate(values):
            a = tuple(scale * math.sin(k + i) for i in range(len(v)))
            b = tuple(scale * math.cos(2 * k + i) for i in range(len(v)))
            out += [a, v, b]
        return out

    def test_every_sampler_with_uneven_keys_several_a_second(self):
        for interpolation in ("STEP", "LINEAR", "CUBICSPLINE"):
            with self.subTest(interpolation):
                cubic = interpolation == "CUBICSPLINE"
                translations = self.tangents(self.T_VALUES, 4.0) if cubic else self.T_VALUES
                rotations = self.tangents(self.R_VALUES, 0.7) if cubic else self.R_VALUES
                a = Asset()
                a.doc["cameras"] = [{"type": "perspective",
                                     "perspective": {"yfov": 0.8, "znear": 0.1}}]
                a.doc["nodes"] = [{"name": "lens", "camera": 0}]
                a.doc["scenes"] = [{"nodes": [0]}]
                a.animate(0, "translation", self.T_TIMES, translations, interpolation)
                a.animate(0, "rotation", self.R_TIMES, rotations, interpolation)
                knots, stdout = self.imported(a.write(self.path("sampled.glb")), "--open")
                times = sorted({f32(t) for t in self.T_TIMES + self.R_TIMES})
                self.assertIn(f"a knot at each of its {len(times)} key times", stdout)
                expected = []
                for t in times:
                    p = sampler_at(self.T_TIMES, translations, interpolation, t, False)
                    q = sampler_at(self.R_TIMES, rotations, interpolation, t, True)
                    d = rotated(q, (0.0, 0.0, -1.0))
                    # Mirrored in z into the library's frame.
                    expected.append(((p[0], p[1], -p[2]), (d[0], d[1], -d[2])))
                self.assertKnotsNear(knots[:-1], expected)

    def test_spread_knots_on_a_path_that_does_not_return(self):
        # A straight flight from x = 0 to 10 at uneven speed: 4 units in
        # the first second, 6 in the next two. Spread knots end on the end
        # itself, once, also where the spacing divides the length.
        a = Asset()
        a.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
        a.doc["nodes"] = [{"camera": 0}]
        a.animate(0, "translation", [0, 1, 3], [(0, 0, 0), (4, 0, 0), (10, 0, 0)])
        asset = a.write(self.path("straight.glb"))
        # To 1.1 and 0.3, which 32-bit floats hold a little above: a spread
        # knot at 1.1 or 0.3 is the end, not a second knot beside it.
        short = {}
        for end in (1.1, 0.3):
            b = Asset()
            b.doc["cameras"], b.doc["nodes"] = a.doc["cameras"], [{"camera": 0}]
            b.animate(0, "translation", [0, 1], [(0, 0, 0), (end, 0, 0)])
            short[end] = b.write(self.path(f"to{end}.glb"))
        for path, extra, xs in [(asset, ["--every", "3"], [0, 3, 6, 9, 10]),
                                (asset, ["--every", "2.5"], [0, 2.5, 5, 7.5, 10]),
                                (asset, ["--every", "10"], [0, 10]),
                                (asset, ["--every", "20"], [0, 10]),
                                (asset, ["--knots", "4"], [0, 10 / 3, 20 / 3, 10]),
                                (asset, ["--knots", "1"], [0]),
                                (short[1.1], ["--every", "0.1"], [k / 10 for k in range(12)]),
                                (short[0.3], ["--every", "0.1"], [0, 0.1, 0.2, 0.3])]:
            for curve in ([], ["--open"]):
                with self.subTest(os.path.basename(path) + " " + " ".join(extra + curve)):
                    knots, _ = self.imported(path, *extra, *curve)
                    self.assertKnotsNear(knots[:-1], [((x, 0, 0), (0, 0, 1)) for x in xs])


def chain_asset(depth, camera_every_node=False, animated=True, cycle=False):
    """A camera at the end of a chain of `depth` nodes, each 0.5 along -z
    from its parent (node 0 the root, moved by the animation along x)."""
    a = Asset()
    a.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
    a.doc["nodes"] = [{"children": [n + 1], "translation": [0, 0, -0.5]} for n in range(depth - 1)]
    a.doc["nodes"].append({"camera": 0, "translation": [0, 0, -0.5]})
    if camera_every_node:
        for node in a.doc["nodes"]:
            node["camera"] = 0
    if cycle:
        a.doc["nodes"][-1]["children"] = [0]
    a.doc["scenes"] = [{"nodes": [0]}]
    a.doc["nodes"].append({"name": "elsewhere"})
    a.animate(0 if animated else depth, "translation", [0, 1], [(0, 0, -0.5), (5, 0, -0.5)])
    return a


class GltfDeepTreeTests(GltfImportCase):
    DEPTH = 200_000
    # Each node is looked at a bounded number of times: the imports here
    # take a fraction of a second (a few under the sanitizers); a walk from
    # every node to the root would take tens of seconds of CPU.
    CPU_SECONDS = 25

    def run_limited(self, *args):
        def limit():
            resource.setrlimit(resource.RLIMIT_CPU, (self.CPU_SECONDS, self.CPU_SECONDS + 1))

        return subprocess.run([test_cli.TOOL, *args], capture_output=True, text=True,
                              errors="backslashreplace", timeout=600, preexec_fn=limit)

    def test_a_camera_at_the_end_of_a_deep_chain(self):
        asset = chain_asset(self.DEPTH).write(self.path("deep.glb"))
        out = self.path("deep.quorFlyCam")
        result = self.run_limited("import", asset, "-o", out, "--open")
        self.assertEqual(result.returncode, 0, result.stderr)
        z = self.DEPTH * 0.5  # mirrored in z
        self.assertKnotsNear(read_path_file(out)[1][:-1],
                             [((0, 0, z), (0, 0, 1)), ((5, 0, z), (0, 0, 1))])

    def test_deep_trees_that_are_refused(self):
        for name, asset, words in [
            ("cycle.glb", chain_asset(self.DEPTH, cycle=True), ["cycle through node"]),
            ("still.glb", chain_asset(self.DEPTH, camera_every_node=True, animated=False),
             ["no animation moves the camera"]),
        ]:
            with self.subTest(name):
                result = self.run_limited("import", asset.write(self.path(name)), "-o",
                                          self.path("out.quorFlyCam"))
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                for word in words:
                    self.assertIn(word, lines[0])


class GltfRefusalTests(GltfImportCase):
    def expect_refusals(self, cases):
        """Each (arguments, words) fails with one line holding every word and
        leaves neither the output ("@out", with any extension) nor a
        temporary file."""
        before = set(os.listdir(self.tmp))
        for args, words in cases:
            with self.subTest(" ".join(map(str, args))):
                result = run(*[a.replace("@out", self.path("out")) for a in args])
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                for word in words:
                    self.assertIn(word, lines[0])
                self.assertEqual(set(os.listdir(self.tmp)), before)

    def bad(self, name, change):
        asset = rig_asset()
        change(asset)
        return asset.write(self.path(name))

    def test_bad_assets_are_refused(self):
        def no_camera(a):
            del a.doc["cameras"]
            del a.doc["nodes"][1]["camera"]

        def look_down(a):
            a.doc["animations"][0]["channels"].pop()  # the lens keeps its rest rotation
            a.doc["nodes"][0]["rotation"] = [-S, 0, 0, S]  # the rig looks down

        def past_view(a):
            a.doc["accessors"][1]["count"] = 4

        def past_buffer(a):
            a.doc["bufferViews"][-1]["byteLength"] += 16

        def times_not_rising(a):
            a.bin = a.bin[:4] + pack_floats([0.0]) + a.bin[8:]  # 0, 0, 2

        def still_and_named(a):
            # A name quoted in the message: cut to 60 bytes, no line break.
            a.doc.pop("animations")
            a.doc["nodes"][1]["name"] = "le\nns\0" + "x" * 100

        def cubic_count(a):
            a.doc["accessors"][3]["count"] = 3

        glb = rig_asset().write(self.path("good.glb"))
        with open(glb, "rb") as f:
            data = f.read()
        with open(self.path("cut.glb"), "wb") as f:
            f.write(data[:-12])
        many = Asset()
        many.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
        many.doc["nodes"] = [{"camera": 0}]
        many.animate(0, "translation", list(range(1100)), [(k, 0, 0) for k in range(1100)])
        many.write(self.path("many.gltf"))
        with open(self.path("syntax.gltf"), "w") as f:
            f.write('{"asset": {"version": "2.0"}, "nodes": [}')
        split = rig_asset().write(self.path("split.gltf"), "split.bin")
        os.remove(self.path("split.bin"))
        # Buffer files the asset may not have: one far larger than the
        # buffer declares (sparse: it takes no disk), and ones outside the
        # asset's folder, named with "..", escaped, absolute, as a file:
        # URI and through a link beside the asset.
        big = rig_asset().write(self.path("big.gltf"), "big.bin")
        os.truncate(self.path("big.bin"), 1 << 30)
        os.makedirs(self.path("asset"))
        with open(self.path("outside.bin"), "wb") as f:
            f.write(rig_asset().bin)
        os.symlink(os.path.join("..", "outside.bin"), self.path("asset/link.bin"))
        outside = {}
        for label, uri in [("dots", "../outside.bin"), ("escaped", "%2E%2E/outside.bin"),
                           ("absolute", self.path("outside.bin")),
                           ("file", "file://" + self.path("outside.bin")), ("link", "link.bin")]:
            outside[label] = rig_asset().write(self.path(f"asset/{label}.gltf"))
            doc, _ = read_gltf(outside[label])
            doc["buffers"][0]["uri"] = uri
            with open(outside[label], "w") as f:
                json.dump(doc, f)
        # Extras nested 100,000 deep: a reader that recurses overflows its stack.
        deep = rig_asset().write(self.path("deep.gltf"))
        with open(deep) as f:
            text = f.read().replace('"name": "lens"',
                                    '"name": "lens", "extras": ' + "[" * 100_000 + "]" * 100_000)
        with open(deep, "w") as f:
            f.write(text)
        two_parents = rig_asset()
        two_parents.doc["nodes"].append({"name": "second parent", "children": [1]})
        rig = self.path("rig.gltf")
        rig_asset().write(rig)

        self.expect_refusals([
            (["import", self.bad("nocam.gltf", no_camera), "-o", "@out.quorFlyCam"],
             ["nocam.gltf", "no node holds a camera"]),
            (["import", self.bad("still.gltf", lambda a: a.doc.pop("animations")), "-o", "@out.quorFlyCam"],
             ["still.gltf", "no animation moves the camera", '"lens"']),
            (["import", self.bad("named.gltf", still_and_named), "-o", "@out.quorFlyCam"],
             ['"le\\nns\\x00' + "x" * 50 + '..." (106 bytes)']),
            (["import", self.path("cut.glb"), "-o", "@out.quorFlyCam"], ["cut.glb", "cut short"]),
            (["import", self.bad("view.gltf", past_view), "-o", "@out.quorFlyCam"],
             ["view.gltf", "accessor 1", "past the end of its buffer view"]),
            (["import", self.bad("buffer.glb", past_buffer), "-o", "@out.quorFlyCam"],
             ["buffer.glb", "past the end of its buffer"]),
            (["import", self.bad("times.gltf", times_not_rising), "-o", "@out.quorFlyCam"],
             ["times.gltf", "key time 1", "does not rise"]),
            (["import", self.bad("cubic.gltf", cubic_count), "-o", "@out.quorFlyCam"],
             ["cubic.gltf", "3 values for 3 key times", "CUBICSPLINE needs 9"]),
            (["import", self.bad("down.gltf", look_down), "-o", "@out.quorFlyCam"],
             ["down.gltf", "at 0 s", "straight up or down"]),
            (["import", self.path("many.gltf"), "-o", "@out.quorFlyCam"],
             ["many.gltf", "1100 knots", "at most 1023", "--knots"]),
            (["import", self.path("syntax.gltf"), "-o", "@out.quorFlyCam"],
             ["syntax.gltf", "not a glTF 2.0 asset"]),
            (["import", split, "-o", "@out.quorFlyCam"], ["split.gltf", "split.bin"]),
            (["import", big, "-o", "@out.quorFlyCam"],
             ["big.gltf", "big.bin", "1073741824 bytes", "more than the asset declares"]),
            (["import", outside["dots"], "-o", "@out.quorFlyCam"],
             ['buffer URI "../outside.bin" leads outside the asset\'s folder']),
            (["import", outside["escaped"], "-o", "@out.quorFlyCam"],
             ['buffer URI "../outside.bin" leads outside the asset\'s folder']),
            (["import", outside["link"], "-o", "@out.quorFlyCam"],
             ['buffer URI "link.bin" leads outside the asset\'s folder']),
            (["import", outside["absolute"], "-o", "@out.quorFlyCam"],
             ["absolute.gltf", "outside.bin", "is not a relative file name"]),
            (["import", outside["file"], "-o", "@out.quorFlyCam"],
             ["file.gltf", '"file://', "is not a relative file name"]),
            (["import", deep, "-o", "@out.quorFlyCam"],
             ["deep.gltf", "nests arrays and objects more than 128 deep"]),
            (["import", two_parents.write(self.path("parents.glb")), "-o", "@out.quorFlyCam"],
             ["parents.glb", "node 1 has more than one parent"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--node", "camera"], ['no node is named "camera"']),
            (["import", rig, "-o", "@out.quorFlyCam", "--knots", "1024"], ["--knots 1024", "at most 1023"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--every", "1e-3"], ["--every 0.001", "at most 1023"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--every", "1e-300"], ["--every 1e-300", "e+", "knots"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--every", "inf"], ["--every inf", "finite"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--every", "0"], ["--every 0", "above 0"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--knots", "0"], ["--knots 0", "at least 1"]),
            (["import", rig, "-o", "@out.quorFlyCam", "--every", "5", "--knots", "5"], ["--every", "--knots"]),
            (["import", test_cli.SAMPLE_CSV, "-o", "@out.quorFlyCam", "--knots", "5"],
             ["--knots", "glTF", "sample_flight.csv"]),
        ])

    def test_export_refusals(self):
        point = self.path("point.csv")
        with open(point, "w") as f:
            f.write("px,py,pz,dx,dy,dz\n1,1,1,0,0,1\n")
        self.ok("import", point, "-o", self.path("point.quorFlyCam"))
        # A path file under an asset's name: the asset must not replace it.
        same = self.path("same.glb")
        shutil.copyfile(test_cli.SAMPLE, same)
        self.expect_refusals([
            (["gltf", self.path("point.quorFlyCam"), "-o", "@out.glb"],
             ["point.quorFlyCam", "no length"]),
            (["gltf", test_cli.SAMPLE, "-o", "@out.glb", "--fps", "1e6"],
             [os.path.basename(test_cli.SAMPLE), "10 million key frames", "--fps"]),
            (["gltf", same, "-o", same], ["same.glb", "it is the input file"]),
        ])


if __name__ == "__main__":
    _sample_folder = test_cli.use_private_sample()
    unittest.main()
