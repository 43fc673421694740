// 32-bit floats as text, the same way in every knot format: one reading,
// one range rule, one writing that reads back to the same bits.
#ifndef QXCAM_COMMON_FLOAT_TEXT_H
#define QXCAM_COMMON_FLOAT_TEXT_H

#include <string>
#include <string_view>

// What reading a number's text gave.
enum class NumberRead {
    kNumber,     // *value holds it
    kEmpty,      // no text at all
    kNotANumber, // not decimal number text
    kNotFinite,  // "inf", "nan" and their kin
    kOutOfRange, // a number whose nearest float is infinite, or 0 although it is not 0
};

// Reads decimal text (an optional sign, digits with an optional point, an
// optional exponent) straight to the nearest 32-bit float, rounding once.
// The whole text must be the number: blanks, hex and anything after it make
// it kNotANumber. The range rule, for every format: 1e39 and 1e-50 are out
// of range; 3.4028235e38 (the largest float) and 1e-45 (the smallest
// subnormal) are not; "0", "-0" and "0e-999" are 0. *value is set only for
// kNumber.
NumberRead ReadFloat32(std::string_view text, float* value);

// The end of a message about a value that did not read as a number:
// `NAME is empty`, `NAME = "TEXT" is not a number`, `... is not finite`, or
// `... is out of the range of a 32-bit float (...)`, with TEXT quoted as
// QuotedValue does. `result` must not be kNumber.
std::string NumberProblem(NumberRead result, std::string_view name, std::string_view text);

// The shortest text that reads back to exactly `value`: plain decimals for
// exponents from -4 to 15 ("100000", "0.0001", "-0"), else d.ddde±XX
// ("1e+16", "1.5e-07"); "nan", "-nan", "inf" and "-inf" for the values that
// are not finite.
std::string FloatText(float value);

#endif
