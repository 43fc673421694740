/*
 * Splits a frame time at its first slash, reads each side whole as a finite double, and writes the
 * result to the caller only once it has proved positive and finite.
 */
#include "frame_time.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

bool ParseNumber(std::string_view text, double* out)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), *out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(*out);
}

} // namespace

bool ParseFrameTime(const std::string& text, double* seconds)
{
    const std::string_view all(text);
    const auto slash = all.find('/');
    double value = 0.0;
    if (slash == std::string_view::npos) {
        if (!ParseNumber(all, &value))
            return false;
    } else {
        double numerator = 0.0;
        double denominator = 0.0;
        if (!ParseNumber(all.substr(0, slash), &numerator) ||
            !ParseNumber(all.substr(slash + 1), &denominator) || denominator == 0.0)
            return false;
        value = numerator / denominator;
    }
    // Finite operands can still overflow in the division, as 1e308/1e-10 does, or underflow to 0;
    // -1/-60 is positive and passes.
    if (!(value > 0.0) || !std::isfinite(value))
        return false;
    *seconds = value;
    return true;
}
