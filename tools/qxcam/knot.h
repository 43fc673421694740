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

using KnotList = std::vector<KnotRecord>;

// Whether the last of at least two knots is the closing copy of the first:
// equal to it bit for bit, as the recording makes it.
bool EndsWithClosingCopy(const KnotList& knots);

#endif
