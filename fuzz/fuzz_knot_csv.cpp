// Knot CSV fuzzer: the input is the text of a knot CSV file. Whatever it
// holds, the reader answers without a crash or a sanitizer report, with
// the checks of fuzz_knot_text.h; rows of knots come with strictly rising
// line numbers.
#include <cstdint>
#include <string_view>

#include "fuzz_knot_text.h"
#include "fuzz_support.h"
#include "knot_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedKnots parsed;
    std::string error;
    if (CheckAnswer(ParseKnotCsv(text, kKnotTextName, &parsed, &error), parsed, error))
        for (std::size_t k = 1; k < parsed.lines.size(); ++k)
            FUZZ_CHECK(parsed.lines[k] > parsed.lines[k - 1]);
    return 0;
}
