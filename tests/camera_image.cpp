/*
 * Copies the camera record, its two arrays and the process-wide spline into byte vectors, so that
 * images taken before and after an operation can be compared.
 */
#include "camera_image.h"

#include <cstddef>

#include "spline/spline.h"

namespace {

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + size);
}

} // namespace

CameraImage TakeImage(const FlyCam* cam)
{
    CameraImage image;
    // The record's bytes include its array pointers, so a reallocated array shows up even when its
    // contents are equal.
    image.record = Bytes(cam, sizeof *cam);
    image.knots = Bytes(cam->knots, static_cast<size_t>(cam->knotCount) * sizeof(FlyCamKnot));
    image.keys = Bytes(cam->keys, static_cast<size_t>(cam->keyCount) * sizeof(OrientationKey));
    image.spline = Bytes(splinePoints, static_cast<size_t>(splinePointCount) * sizeof(SplinePoint));
    // The closed flag is reduced to 0 or 1 and appended, so a change of the flag alone makes the
    // images differ.
    image.spline.push_back(static_cast<uint8_t>(splineClosed != 0));
    return image;
}
