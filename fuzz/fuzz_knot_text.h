// What the knot CSV and knot JSON fuzzers check of a reader's answer, the
// same for both formats:
// - a refusal is one line, at most a few hundred characters, valid UTF-8,
//   naming the file;
// - accepted knots are finite, with one rising line number each, and
//   written in either format they read back to the same bits.
#ifndef QXCAM_FUZZ_KNOT_TEXT_H
#define QXCAM_FUZZ_KNOT_TEXT_H

#include <string>

#include "knot.h"

// The name the fuzzers give the input in messages.
extern const char* const kKnotTextName;

// Checks a reader's answer by the rules above; gives whether it accepted.
bool CheckAnswer(bool accepted, const ParsedKnots& parsed, const std::string& error);

#endif
