// Knots as JSON:
//   {"knots": [{"position": [x, y, z], "direction": [x, y, z]}, ...]}
// or the array alone. A knot may also be an object with the six keys of the
// CSV header ("px" ... "dz"); other keys, at the top and in a knot, are
// ignored.
//
// Reading: one pass over the text, which may be of any size. Every number
// is read from its text by ReadFloat32, rounded once to the nearest float,
// with the same range rule as CSV (an integer written as "-0" reads as 0).
// A syntax error, a number out of range, a knot that is not an object, a
// missing, doubled or ill-formed "position"/"direction" (three numbers) or
// a value that is not a number is refused with one line "NAME:LINE: ...",
// LINE being the line the knot starts on, or the line of the syntax error;
// quoted text is cut after 60 characters.
//
// Writing: one knot per line, each value in FloatText's shortest exact form
// (-0 as "-0.0", so that it reads back as -0); a value that is not finite
// is written as null (and would be refused on reading).
#ifndef QXCAM_COMMON_KNOT_JSON_H
#define QXCAM_COMMON_KNOT_JSON_H

#include <string>
#include <string_view>

#include "knot.h"

bool ParseKnotJson(std::string_view text, const std::string& shown, ParsedKnots* parsed,
                   std::string* error);

std::string KnotsAsJson(const KnotList& knots);

// A float as a JSON number in the writer's form ("null" when not finite).
std::string JsonNumber(float value);

#endif
