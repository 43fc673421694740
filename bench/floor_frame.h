// The floor of the per-frame work: the frame quorFlyCam_Update computes,
// written inline in 32-bit floats on data prepared beforehand, with no call
// into the library. Shared by the timed floor and by qxcam_frames, which
// counts its instructions, so that both measure the very same code.
#ifndef QXCAM_BENCH_FLOOR_FRAME_H
#define QXCAM_BENCH_FLOOR_FRAME_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "math/types.h"
#include "quorFlyCam/flycam.h"
#include "spline/spline.h"

// Internal to each program that includes it, so that the compiler inlines
// and optimises it as code of the benchmark's own file.
namespace {

// Below this 1 - cos of the angle between two keys they are blended
// linearly, as in the library.
const float kSlerpLinear = 1.1920929e-7f;

struct FloorSegment {
    Vec3 p0, p1, p2, p3; // control points
    float chord;         // chord length, the distance the segment is charged
};

struct FloorPath {
    std::vector<FloorSegment> segments;
    std::vector<Quaternion> keys; // one per segment start
};

struct FloorState {
    int32_t segment;
    float distance;
    float travelled;
};

Vec3 Handle(const Vec3& p, const Vec3& direction, float length)
{
    return Vec3{p.x + length * direction.x, p.y + length * direction.y, p.z + length * direction.z};
}

// The control points, chords and keys of the camera's current path.
FloorPath PrepareFloor(const FlyCam* cam)
{
    FloorPath path;
    const int32_t count = cam->knotCount - 1;
    for (int32_t i = 0; i < count; ++i) {
        const SplinePoint& p = splinePoints[i];
        const SplinePoint& q = splinePoints[i + 1];
        FloorSegment s;
        s.p0 = p.position;
        s.p1 = Handle(p.position, p.outTangent, p.outLength);
        s.p2 = Handle(q.position, q.inTangent, q.inLength);
        s.p3 = q.position;
        s.chord = FlyCam_SegmentLength(cam, i);
        path.segments.push_back(s);
        path.keys.push_back(cam->keys[i]);
    }
    return path;
}

// Where a frame's step leaves the flight: the segment, the next one and t.
struct FloorPlace {
    int32_t i, j;
    float t;
};

// Advances along the chords.
inline FloorPlace FloorAdvance(const FloorPath& path, FloorState& state, float step)
{
    const FloorSegment* segments = path.segments.data();
    const int32_t count = static_cast<int32_t>(path.segments.size());
    state.travelled += step;
    state.distance += step;
    while (state.distance > segments[state.segment].chord) {
        state.distance -= segments[state.segment].chord;
        state.segment = state.segment + 1 == count ? 0 : state.segment + 1;
    }
    const int32_t i = state.segment;
    return FloorPlace{i, i + 1 == count ? 0 : i + 1, state.distance / segments[i].chord};
}

inline void FloorFrame(const FloorPath& path, FloorState& state, float step, float view[4][4])
{
    const FloorPlace place = FloorAdvance(path, state, step);
    const FloorSegment& s = path.segments[static_cast<size_t>(place.i)];
    const float t = place.t;

    // The cubic Bezier in Bernstein form.
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
    const float px = b0 * s.p0.x + b1 * s.p1.x + b2 * s.p2.x + b3 * s.p3.x;
    const float py = b0 * s.p0.y + b1 * s.p1.y + b2 * s.p2.y + b3 * s.p3.y;
    const float pz = b0 * s.p0.z + b1 * s.p1.z + b2 * s.p2.z + b3 * s.p3.z;

    // The slerp of the two keys, along the shorter arc.
    const Quaternion& q1 = path.keys[static_cast<size_t>(place.i)];
    const Quaternion& q2 = path.keys[static_cast<size_t>(place.j)];
    const float dot = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    const float c = sign * dot;
    float w1 = 1.0f - t;
    float w2 = t;
    if (1.0f - c > kSlerpLinear) {
        const float sine = sqrtf(1.0f - c * c);
        const float theta = atan2f(sine, c);
        w1 = sinf(u * theta) / sine;
        w2 = sinf(t * theta) / sine;
    }
    w2 *= sign;
    const float x = w1 * q1.x + w2 * q2.x, y = w1 * q1.y + w2 * q2.y;
    const float z = w1 * q1.z + w2 * q2.z, w = w1 * q1.w + w2 * q2.w;

    // The view: the rotation of the orientation, then the translation by
    // minus the position carried through it.
    view[0][0] = 1.0f - 2.0f * (y * y + z * z);
    view[0][1] = 2.0f * (x * y + z * w);
    view[0][2] = 2.0f * (x * z - y * w);
    view[0][3] = 0.0f;
    view[1][0] = 2.0f * (x * y - z * w);
    view[1][1] = 1.0f - 2.0f * (x * x + z * z);
    view[1][2] = 2.0f * (y * z + x * w);
    view[1][3] = 0.0f;
    view[2][0] = 2.0f * (x * z + y * w);
    view[2][1] = 2.0f * (y * z - x * w);
    view[2][2] = 1.0f - 2.0f * (x * x + y * y);
    view[2][3] = 0.0f;
    for (int k = 0; k < 3; ++k)
        view[3][k] = -(px * view[0][k] + py * view[1][k] + pz * view[2][k]);
    view[3][3] = 1.0f;
}

} // namespace

#endif
