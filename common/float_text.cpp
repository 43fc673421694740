/*
 * Turns text into a 32-bit float and back, and words the message for text that fails. Reading
 * drops one leading '+', lets from_chars parse the rest and sorts the outcome into a NumberRead,
 * which NumberProblem turns into the end of a sentence. Writing asks to_chars for the shortest
 * digits that read back and then only places the decimal point, so nothing is rounded a second
 * time.
 */
#include "float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "message_text.h"

NumberRead ReadFloat32(std::string_view text, float* value)
{
    if (text.empty())
        return NumberRead::kEmpty;
    std::string_view digits = text;
    // from_chars takes no '+'; one may lead a number of the text formats.
    if (digits.front() == '+' && digits.size() > 1 && digits[1] != '-')
        digits.remove_prefix(1);
    float parsed = 0.0f;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The end is tested before the range, so trailing text wins: "1e999x" is not a number, while
    // "1e999" is out of range.
    if (result.ptr != digits.data() + digits.size() ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
        return NumberRead::kNotANumber;
    if (result.ec == std::errc::result_out_of_range)
        return NumberRead::kOutOfRange;
    // from_chars accepts "inf" and "nan" without an error, so they have to be caught here.
    if (!std::isfinite(parsed))
        return NumberRead::kNotFinite;
    *value = parsed;
    return NumberRead::kNumber;
}

std::string NumberProblem(NumberRead result, std::string_view name, std::string_view text)
{
    std::string out(name);
    switch (result) {
    case NumberRead::kEmpty:
        return out + " is empty";
    case NumberRead::kNotFinite:
        return out + " = " + QuotedValue(text) + " is not finite";
    case NumberRead::kOutOfRange:
        return out + " = " + QuotedValue(text) +
               " is out of the range of a 32-bit float (0, or a magnitude from 1.4e-45 to "
               "3.4028235e+38)";
    case NumberRead::kNotANumber:
    case NumberRead::kNumber:
        break;
    }
    return out + " = " + QuotedValue(text) + " is not a number";
}

std::string FloatText(float value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0.0f ? "-inf" : "inf";
    // The shortest digits that read back, as d.ddde±XX.
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    if (exponent < -4 || exponent >= 16)
        return std::string(text);

    // Plain decimals: the digits without their point, moved by the exponent.
    const bool negative = text.front() == '-';
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    // The point falls before, after or inside the digits: 1e-04 becomes "0." + "000" + "1", 1e+05
    // becomes "1" + "00000", and 1.2345e+03, with digits "12345", is split after exponent + 1 = 4
    // digits into "1234.5".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}
