/*
 * Sends a reader's answer down one of two paths: a refusal is judged by its message alone,
 * accepted knots by their values and line numbers. Accepted knots are then written as both CSV and
 * JSON and parsed again, whichever format they came from.
 */
#include "fuzz_knot_text.h"

#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "knot_csv.h"
#include "knot_json.h"
#include "message_text.h"

const char* const kKnotTextName = "fuzz.input";

namespace {

// Comparing bytes tells -0 from 0, which == would not; the empty test keeps null pointers from
// memcmp.
bool SameBits(const KnotList& a, const KnotList& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(KnotRecord)) == 0);
}

void CheckRefusal(const std::string& error)
{
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    FUZZ_CHECK(error.rfind(std::string(kKnotTextName) + ":", 0) == 0);
    FUZZ_CHECK(error.find('\n') == std::string::npos);
    FUZZ_CHECK(error.size() < 400);
    FUZZ_CHECK(ShowableText(error) == error);
}

void CheckAccepted(const ParsedKnots& parsed)
{
    FUZZ_CHECK(parsed.lines.size() == parsed.knots.size());
    for (std::size_t k = 0; k < parsed.knots.size(); ++k) {
        const KnotRecord& knot = parsed.knots[k];
        for (float v : {knot.position.x, knot.position.y, knot.position.z, knot.direction.x,
                        knot.direction.y, knot.direction.z})
            FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(parsed.lines[k] >= 1);
        // Equal numbers pass, since several JSON knots can share a line.
        FUZZ_CHECK(k == 0 || parsed.lines[k] >= parsed.lines[k - 1]);
    }
    std::string error;
    ParsedKnots csv, json;
    FUZZ_CHECK(ParseKnotCsv(KnotsAsCsv(parsed.knots), kKnotTextName, &csv, &error));
    FUZZ_CHECK(SameBits(csv.knots, parsed.knots));
    FUZZ_CHECK(ParseKnotJson(KnotsAsJson(parsed.knots), kKnotTextName, &json, &error));
    FUZZ_CHECK(SameBits(json.knots, parsed.knots));
}

} // namespace

bool CheckAnswer(bool accepted, const ParsedKnots& parsed, const std::string& error)
{
    if (accepted)
        CheckAccepted(parsed);
    else
        CheckRefusal(error);
    return accepted;
}
