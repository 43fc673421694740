// The same frame as the floor written with glm, the common choice of a host
// that does its own camera math: glm::slerp for the orientation and
// glm::translate(glm::mat4_cast(q), -p) for the view. Shared by the timed
// benchmark and by qxcam_frames.
#ifndef QXCAM_BENCH_GLM_FRAME_H
#define QXCAM_BENCH_GLM_FRAME_H

#include <stddef.h>

#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "floor_frame.h"

namespace {

struct GlmSegment {
    glm::vec3 p0, p1, p2, p3;
};

struct GlmPath {
    FloorPath chords; // the advance is the floor's own
    std::vector<GlmSegment> segments;
    std::vector<glm::quat> keys;
};

glm::vec3 ToGlm(const Vec3& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

GlmPath PrepareGlm(const FlyCam* cam)
{
    GlmPath path;
    path.chords = PrepareFloor(cam);
    for (const FloorSegment& s : path.chords.segments)
        path.segments.push_back(GlmSegment{ToGlm(s.p0), ToGlm(s.p1), ToGlm(s.p2), ToGlm(s.p3)});
    for (const Quaternion& k : path.chords.keys)
        path.keys.push_back(glm::quat(k.w, k.x, k.y, k.z));
    return path;
}

// The view matrix of glm's column-major mat4 lies in memory as the
// library's row-major one: column c of glm is row c of the library.
inline void GlmFrame(const GlmPath& path, FloorState& state, float step, glm::mat4& view)
{
    const FloorPlace place = FloorAdvance(path.chords, state, step);
    const GlmSegment& s = path.segments[static_cast<size_t>(place.i)];
    const float t = place.t;
    const float u = 1.0f - t;
    const glm::vec3 p = (u * u * u) * s.p0 + (3.0f * t * u * u) * s.p1 + (3.0f * t * t * u) * s.p2 +
                        (t * t * t) * s.p3;
    const glm::quat q = glm::slerp(path.keys[static_cast<size_t>(place.i)],
                                   path.keys[static_cast<size_t>(place.j)], t);
    view = glm::translate(glm::mat4_cast(q), -p);
}

} // namespace

#endif
