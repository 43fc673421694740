/*
 * Parses the shortest text back as a double, so 0.1f gives 0.1, not 0.10000000149.
 */
#include "formats/number_text.h"

#include <charconv>

double FloatForJson(float value)
{
    const std::string text = FloatText(value);
    double d = value;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}
