// A byte image of the camera: the record, both arrays and the process-wide
// spline. Everything a refused operation must leave as it was.
#ifndef QXCAM_TESTS_CAMERA_IMAGE_H
#define QXCAM_TESTS_CAMERA_IMAGE_H

#include <cstdint>
#include <vector>

#include "quorFlyCam/flycam.h"

struct CameraImage {
    std::vector<uint8_t> record;
    std::vector<uint8_t> knots;
    std::vector<uint8_t> keys;
    std::vector<uint8_t> spline;

    bool operator==(const CameraImage& o) const
    {
        return record == o.record && knots == o.knots && keys == o.keys && spline == o.spline;
    }
};

CameraImage TakeImage(const FlyCam* cam);

#endif
