// Numbers as text for the tool's own output and options. Floats are written
// by FloatText (float_text.h), the shortest form that reads back to the same
// 32-bit float, so that exported knots import bit for bit.
#ifndef QXCAM_TOOL_NUMBER_TEXT_H
#define QXCAM_TOOL_NUMBER_TEXT_H

#include <string>

#include "float_text.h"

// The double whose shortest text is FloatText(value), for JSON writers that
// print doubles.
double FloatForJson(float value);

#endif
