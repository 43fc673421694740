// The orientation between two keys during playback, inline so that the
// per-frame update runs it without a call. FlyCam_InterpolateOrientation
// stores this result in the camera.
#ifndef QXCAM_QUORFLYCAM_INTERPOLATION_H
#define QXCAM_QUORFLYCAM_INTERPOLATION_H

#include <stdint.h>

#include "math/inline.h"
#include "math/rotation.h"
#include "math/types.h"
#include "quorFlyCam/flycam.h"

// The slerp terms of the segment being flown (the sign, the angle and its
// sine depend only on its two keys), so that a frame computes only the two
// sines that depend on t. The record's layout is the design's, so the terms
// live here, with the camera and the key they belong to. FlyCam_KeysChanged
// empties them whenever a camera's keys change or a camera comes or goes;
// they are therefore the terms of keys[i] and the key after it exactly when
// `cam` is the camera flown and `i` its key.
struct FlyCamSlerpSegment {
    const FlyCam* cam; // null: holds nothing
    int32_t i;
    SlerpTerms terms;
};

extern FlyCamSlerpSegment flyCamSlerpSegment;

// The spherical interpolation from key i to key i + 1 at t. The keys form a
// loop: after the last comes key 0, and any index is brought into range, so
// no key outside the array is ever read. Without keys there is nothing to
// interpolate: the unrolled camera, the identity.
QXCAM_HOT_INLINE Quaternion FlyCam_KeyInterpolation(const FlyCam* cam, int32_t i, float t)
{
    const int32_t count = cam->keyCount;
    if (count < 1 || cam->keys == nullptr)
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    i = FlyCam_WrapIndex(i, count);
    const Quaternion& q1 = cam->keys[i];
    const Quaternion& q2 = cam->keys[FlyCam_WrapIndex(i + 1, count)];
    FlyCamSlerpSegment& segment = flyCamSlerpSegment;
    if (segment.cam != cam || segment.i != i)
        segment = FlyCamSlerpSegment{cam, i, Rotation_SlerpTerms(q1, q2)};
    return Rotation_SlerpAt(segment.terms, q1, q2, t);
}

#endif
