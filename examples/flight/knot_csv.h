// Reads knots from a CSV file with the header line px,py,pz,dx,dy,dz.
#ifndef QXCAM_EXAMPLES_KNOT_CSV_H
#define QXCAM_EXAMPLES_KNOT_CSV_H

#include <string>
#include <vector>

#include "qxCam.h"

struct CsvKnot {
    qxVec3 position;
    qxVec3 direction;
};

// Fills knots; on failure returns false with a message naming the line.
bool ReadKnotCsv(const std::string& path, std::vector<CsvKnot>& knots, std::string& error);

#endif
