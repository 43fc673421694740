// The path build: the curve through the knot positions, one banked
// orientation key per distinct knot, and the total length.
#include <math.h>

#include "math/rotation.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/side_state.h"

namespace {

// The unit direction and length of the chord from knot a to knot b, worked
// in double, so that chords between far-apart knots neither overflow nor
// lose their direction. A chord of length 0 has no direction.
struct Chord {
    double x, y, z;
    double length;
};

Chord ChordBetween(const FlyCam* cam, int32_t a, int32_t b)
{
    const Vec3& from = cam->knots[a].position;
    const Vec3& to = cam->knots[b].position;
    Chord c;
    c.x = static_cast<double>(to.x) - from.x;
    c.y = static_cast<double>(to.y) - from.y;
    c.z = static_cast<double>(to.z) - from.z;
    c.length = sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (c.length != 0.0) {
        c.x /= c.length;
        c.y /= c.length;
        c.z /= c.length;
    }
    return c;
}

// The turn axis at a knot: (unit leaving chord) x (unit arriving chord), or
// the zero vector when either chord has no length.
Vec3 TurnAxis(const Chord& leaving, const Chord& arriving)
{
    if (leaving.length == 0.0 || arriving.length == 0.0)
        return Vec3{0.0f, 0.0f, 0.0f};
    return Vec3{static_cast<float>(leaving.y * arriving.z - leaving.z * arriving.y),
                static_cast<float>(leaving.z * arriving.x - leaving.x * arriving.z),
                static_cast<float>(leaving.x * arriving.y - leaving.y * arriving.x)};
}

} // namespace

bool FlyCam_BuildKeys(FlyCam* cam)
{
    FlyCam_ReleaseKeys(cam);
    const int32_t keys = cam->knotCount - 1;
    if (keys < 1)
        return true;
    // The chord leaving knot i arrives at knot i + 1: each is worked out
    // once.
    Chord arriving = ChordBetween(cam, FlyCam_PrevKnot(cam, 0), 0);
    for (int32_t i = 0; i < keys; ++i) {
        const Chord leaving = ChordBetween(cam, i, FlyCam_NextKnot(cam, i));
        const Vec3 axis = TurnAxis(leaving, arriving);
        const Quaternion q = FlyCam_KnotOrientation(cam, i);
        if (!FlyCam_AddOrientationKey(cam, &q, &axis, static_cast<float>(leaving.length))) {
            // Keys are one per distinct knot or none at all: a partial set
            // would leave knots whose key does not exist.
            FlyCam_ReleaseKeys(cam);
            return false;
        }
        arriving = leaving;
    }
    return true;
}

void FlyCam_KeepSegmentTerms(const FlyCam* cam)
{
    // Only keys made from the knots as they stand, one per segment.
    const int32_t keys = cam->keyCount;
    if (keys < 1 || keys != FlyCam_SegmentCount(cam))
        return;
    const int32_t count = keys < FLYCAM_KEPT_SEGMENTS ? keys : FLYCAM_KEPT_SEGMENTS;
    FlyCam_KeepSegments(cam, count, [cam, keys](int32_t i) {
        const Quaternion& next = cam->keys[i + 1 < keys ? i + 1 : 0];
        return FlyCamSegmentTerms{FlyCam_SegmentLength(cam, i),
                                  Rotation_SlerpTerms(cam->keys[i], next)};
    });
}

bool FlyCam_RebuildPath(FlyCam* cam)
{
    if (cam->knotCount < 1)
        return true;
    // A bank change leaves the knots alone: the curve built from them
    // stands.
    if (!FlyCam_CurveIsCurrent(cam))
        FlyCam_BuildCurve(cam);
    if (!FlyCam_BuildKeys(cam))
        return false;
    FlyCam_KeepSegmentTerms(cam);
    return true;
}
