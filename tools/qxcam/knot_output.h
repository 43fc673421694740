// Stored knots as text: CSV under the header px,py,pz,dx,dy,dz, or JSON
// {"knots": [{"position": [...], "direction": [...]}, ...]}, one knot per
// line. Both read back with `qxcam import`. Values are written in their
// shortest exact form; a value that is not finite is written as nan/inf in
// CSV and as null in JSON.
#ifndef QXCAM_TOOL_KNOT_OUTPUT_H
#define QXCAM_TOOL_KNOT_OUTPUT_H

#include <string>

#include "knot.h"

std::string KnotsAsCsv(const KnotList& knots);
std::string KnotsAsJson(const KnotList& knots);

// A JSON number for a float (null when it is not finite).
std::string JsonNumber(float value);

#endif
