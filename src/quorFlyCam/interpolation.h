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
#include "quorFlyCam/side_state.h"

// The spherical interpolation from key i to key i + 1 at t. The keys form a
// loop: after the last comes key 0, and any index is brought into range, so
// no key outside the array is ever read. Without keys there is nothing to
// interpolate: the unrolled camera, the identity. The terms that do not
// depend on t (the sign, the angle and its sine) come from the side state,
// so that a frame computes only the two sines that do.
QXCAM_HOT_INLINE Quaternion FlyCam_KeyInterpolation(const FlyCam* cam, int32_t i, float t)
{
    const int32_t count = cam->keyCount;
    if (count < 1 || cam->keys == nullptr)
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    i = FlyCam_WrapIndex(i, count);
    const Quaternion& q1 = cam->keys[i];
    const Quaternion& q2 = cam->keys[FlyCam_WrapIndex(i + 1, count)];
    return Rotation_SlerpAt(FlyCam_SegmentSlerpTerms(cam, i, q1, q2), q1, q2, t);
}

#endif
