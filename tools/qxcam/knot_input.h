// Knots given as text, for `qxcam import`.
//
// CSV: a header line naming the six columns px,py,pz,dx,dy,dz (in any order,
// each once), then one knot per line. Blank lines are skipped; a UTF-8 byte
// order mark and CRLF line ends are accepted.
//
// JSON: {"knots": [{"position": [x, y, z], "direction": [x, y, z]}, ...]},
// or the array alone. A knot may also be an object with the six keys of the
// CSV header.
//
// Every value must be a finite number that fits a 32-bit float. Errors name
// the file and the line of the offending row.
#ifndef QXCAM_TOOL_KNOT_INPUT_H
#define QXCAM_TOOL_KNOT_INPUT_H

#include <string>
#include <vector>

#include "knot.h"

struct ParsedKnots {
    KnotList knots;
    std::vector<int> lines; // the line each knot starts on (0 when unknown)
};

ParsedKnots ParseKnotCsv(const std::string& text, const std::string& shownName);
ParsedKnots ParseKnotJson(const std::string& text, const std::string& shownName);

#endif
