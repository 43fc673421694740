// A frame time as the programs take it on their command lines: seconds as
// a decimal number ("0.02") or a fraction ("1/60"), so that a rate is given
// exactly as the display's.
#ifndef QXCAM_COMMON_FRAME_TIME_H
#define QXCAM_COMMON_FRAME_TIME_H

#include <string>

// Parses a frame time such as "0.02" or "1/60". Returns false unless it is
// a finite number greater than 0; *seconds is left alone then.
bool ParseFrameTime(const std::string& text, double* seconds);

#endif
