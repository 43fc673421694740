// Knot JSON fuzzer: the input is the text of a knot JSON file. Whatever it
// holds, the reader answers without a crash or a sanitizer report, with
// the checks of fuzz_knot_text.h; it accepts only text that is JSON (as
// nlohmann-json's own check tells).
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_knot_text.h"
#include "fuzz_support.h"
#include "knot_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedKnots parsed;
    std::string error;
    if (CheckAnswer(ParseKnotJson(text, kKnotTextName, &parsed, &error), parsed, error))
        FUZZ_CHECK(nlohmann::json::accept(text.begin(), text.end()));
    return 0;
}
