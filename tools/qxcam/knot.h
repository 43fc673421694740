// One recorded knot as the camera stores it: a position and a look
// direction, six 32-bit floats.
#ifndef QXCAM_TOOL_KNOT_H
#define QXCAM_TOOL_KNOT_H

#include <vector>

#include "qxCam.h"

struct KnotRecord {
    qxVec3 position;
    qxVec3 direction;
};

bool SameKnot(const KnotRecord& a, const KnotRecord& b);

using KnotList = std::vector<KnotRecord>;

#endif
