/*
 * Formats stored knots as CSV or JSON text, with FloatText giving the digits. JSON values pass
 * through JsonNumber first, which handles what JSON cannot express or would read back differently;
 * CSV takes FloatText as it is.
 */
#include "knot_output.h"

#include <cmath>

#include <fmt/format.h>

#include "number_text.h"

std::string JsonNumber(float value)
{
    // JSON has no way to write nan or infinity.
    if (!std::isfinite(value))
        return "null";
    // "-0" would read back as the integer 0.
    if (value == 0.0f && std::signbit(value))
        return "-0.0";
    return FloatText(value);
}

std::string KnotsAsCsv(const KnotList& knots)
{
    std::string out = "px,py,pz,dx,dy,dz\n";
    for (const KnotRecord& k : knots)
        out += fmt::format("{},{},{},{},{},{}\n", FloatText(k.position.x), FloatText(k.position.y),
                           FloatText(k.position.z), FloatText(k.direction.x),
                           FloatText(k.direction.y), FloatText(k.direction.z));
    return out;
}

std::string KnotsAsJson(const KnotList& knots)
{
    std::string out = "{\n  \"knots\": [";
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const KnotRecord& k = knots[i];
        // The comma goes before a knot, except the first, so none is left after the last.
        out += fmt::format("{}\n    {{\"position\": [{}, {}, {}], \"direction\": [{}, {}, {}]}}",
                           i == 0 ? "" : ",", JsonNumber(k.position.x), JsonNumber(k.position.y),
                           JsonNumber(k.position.z), JsonNumber(k.direction.x),
                           JsonNumber(k.direction.y), JsonNumber(k.direction.z));
    }
    // An empty list closes on the same line, as "knots": [].
    out += knots.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
