// Knots as CSV: a header line naming the six columns px,py,pz,dx,dy,dz, in
// any order and each once, then one knot per line.
//
// Reading: blank lines are skipped, blanks around a field are ignored, a
// UTF-8 byte order mark and CRLF line ends are accepted. Every value is read
// by ReadFloat32 and must be a number in its range. An unknown, doubled or
// missing column, a row without exactly six values and a value that is not
// a number are refused with one line "NAME:LINE: what", quoting at most 60
// characters of the offending text.
//
// Writing: the header, then one row per knot in FloatText's shortest exact
// form, so that what is written reads back bit for bit; a value that is not
// finite is written as nan or inf (and would be refused on reading).
#ifndef QXCAM_COMMON_KNOT_CSV_H
#define QXCAM_COMMON_KNOT_CSV_H

#include <string>
#include <string_view>

#include "knot.h"

// Reads CSV text into *parsed; `shown` names the file in messages. A text
// with a header and no rows gives no knots; an empty text is refused.
bool ParseKnotCsv(std::string_view text, const std::string& shown, ParsedKnots* parsed,
                  std::string* error);

std::string KnotsAsCsv(const KnotList& knots);

#endif
