// The floor of the key build that a rebuild runs per knot: the same steps as
// the library's (the chords and turn axis, the knot's orientation from its
// look direction, the bank into the turn, the roll about the forward vector
// through the matrix and back) written inline in 32-bit floats, into an
// array allocated once, with no call into the library.
#ifndef QXCAM_BENCH_REBUILD_FLOOR_H
#define QXCAM_BENCH_REBUILD_FLOOR_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "math/types.h"
#include "quorFlyCam/flycam.h"

namespace {

// The upper 3x3 block of a rotation, m[r][c].
struct Floor3 {
    float m[3][3];
};

inline Quaternion FloorQuatFromMatrix(const Floor3& e)
{
    const float trace = e.m[0][0] + e.m[1][1] + e.m[2][2];
    if (trace > 0.0f) {
        const float w = sqrtf(trace + 1.0f) * 0.5f;
        const float f = 0.25f / w;
        return Quaternion{(e.m[1][2] - e.m[2][1]) * f, (e.m[2][0] - e.m[0][2]) * f,
                          (e.m[0][1] - e.m[1][0]) * f, w};
    }
    const float d0 = e.m[0][0] - e.m[1][1] - e.m[2][2];
    const float d1 = e.m[1][1] - e.m[0][0] - e.m[2][2];
    const float d2 = e.m[2][2] - e.m[0][0] - e.m[1][1];
    if (d0 >= d1 && d0 >= d2) {
        const float r = sqrtf(d0 + 1.0f) * 0.5f, f = 0.25f / r;
        return Quaternion{r, (e.m[1][0] + e.m[0][1]) * f, (e.m[2][0] + e.m[0][2]) * f,
                          (e.m[1][2] - e.m[2][1]) * f};
    }
    if (d1 >= d2) {
        const float r = sqrtf(d1 + 1.0f) * 0.5f, f = 0.25f / r;
        return Quaternion{(e.m[0][1] + e.m[1][0]) * f, r, (e.m[2][1] + e.m[1][2]) * f,
                          (e.m[2][0] - e.m[0][2]) * f};
    }
    const float r = sqrtf(d2 + 1.0f) * 0.5f, f = 0.25f / r;
    return Quaternion{(e.m[0][2] + e.m[2][0]) * f, (e.m[1][2] + e.m[2][1]) * f, r,
                      (e.m[0][1] - e.m[1][0]) * f};
}

inline Floor3 FloorMatrixFromQuat(const Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Floor3{
        {{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)},
         {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)},
         {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)}}};
}

// One key per knot but the last, into keys (sized by the caller).
inline void RebuildFloor(const std::vector<FlyCamKnot>& knots, float bank,
                         std::vector<Quaternion>& keys)
{
    const int32_t n = static_cast<int32_t>(knots.size()) - 1;
    for (int32_t i = 0; i < n; ++i) {
        const Vec3& here = knots[static_cast<size_t>(i)].position;
        const Vec3& prev = knots[static_cast<size_t>(i == 0 ? n - 1 : i - 1)].position;
        const Vec3& next = knots[static_cast<size_t>(i + 1 == n ? 0 : i + 1)].position;

        // The turn axis: unit leaving chord x unit arriving chord.
        const float ox = next.x - here.x, oy = next.y - here.y, oz = next.z - here.z;
        const float ix = here.x - prev.x, iy = here.y - prev.y, iz = here.z - prev.z;
        const float lo = sqrtf(ox * ox + oy * oy + oz * oz);
        const float li = sqrtf(ix * ix + iy * iy + iz * iz);
        float ax = 0.0f, ay = 0.0f, az = 0.0f;
        if (lo > 0.0f && li > 0.0f) {
            const float a0 = ox / lo, a1 = oy / lo, a2 = oz / lo;
            const float b0 = ix / li, b1 = iy / li, b2 = iz / li;
            ax = a1 * b2 - a2 * b1;
            ay = a2 * b0 - a0 * b2;
            az = a0 * b1 - a1 * b0;
        }

        // The unrolled orientation: right = up x forward, up = forward x right.
        const Vec3& dir = knots[static_cast<size_t>(i)].direction;
        const float dl = sqrtf(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        const float dx = dir.x / dl, dy = dir.y / dl, dz = dir.z / dl;
        const float sl = sqrtf(dz * dz + dx * dx);
        const float sx = dz / sl, sz = -dx / sl;
        float vx = dy * sz, vy = dz * sx - dx * sz, vz = -dy * sx;
        const float vl = sqrtf(vx * vx + vy * vy + vz * vz);
        vx /= vl;
        vy /= vl;
        vz /= vl;
        Quaternion q = FloorQuatFromMatrix(Floor3{{{sx, vx, dx}, {0.0f, vy, dy}, {sz, vz, dz}}});

        // The bank into the turn, and the roll about the forward vector.
        float s = sqrtf(ax * ax + ay * ay + az * az);
        s = s > 1.0f ? 1.0f : s;
        const float h = sinf(asinf(s) * 0.5f);
        if (h > 0.0f && lo > 0.0f) {
            float k = 2.0f / lo * h;
            k = k > 1.0f ? 1.0f : k;
            const float w = 1.0f - powf(1.0f - k, bank);
            const float phi = (ay < 0.0f ? -1.0f : (ay > 0.0f ? 1.0f : 0.0f)) * w * 1.5707964f;
            const Floor3 m = FloorMatrixFromQuat(q);
            const float cx = m.m[0][2], cy = m.m[1][2], cz = m.m[2][2];
            const float c = cosf(phi), sn = sinf(phi), d = 1.0f - c;
            const Floor3 r = {{{d * cx * cx + c, d * cx * cy + sn * cz, d * cx * cz - sn * cy},
                               {d * cx * cy - sn * cz, d * cy * cy + c, d * cy * cz + sn * cx},
                               {d * cx * cz + sn * cy, d * cy * cz - sn * cx, d * cz * cz + c}}};
            Floor3 rolled;
            for (int col = 0; col < 3; ++col)
                for (int j = 0; j < 3; ++j)
                    rolled.m[j][col] =
                        m.m[0][col] * r.m[0][j] + m.m[1][col] * r.m[1][j] + m.m[2][col] * r.m[2][j];
            q = FloorQuatFromMatrix(rolled);
        }
        keys[static_cast<size_t>(i)] = q;
    }
}

} // namespace

#endif
