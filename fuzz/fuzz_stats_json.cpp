// Stats JSON fuzzer: the input bytes are a file beside a frames CSV, as
// `qxcam report`, `compare` and `ab` look it over for the runs' provenance:
// its head tells whether it can be a stats JSON, and its text gives the
// runs it names.
//
// Whatever the bytes, the lookup gives runs with valid provenance: each
// known, named by a non-empty CSV name, its text fields valid UTF-8
// without control characters and cut to the limit, its speed finite and 0
// or more. Any exception, a crash, a sanitizer report or an input over the
// time limit is a finding.
//
// Seeds (corpus/qxcam_fuzz_stats_json/): the viewer's stats JSON, the
// kernel's run summary, and JSON of other kinds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/provenance.h"
#include "message_text.h"

namespace {

void CheckText(const std::string& text)
{
    if (text.size() > kProvenanceTextLimit + 3 || ShowableText(text) != text)
        std::abort();
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool mayBe = MayBeStatsJson(text);
    if (mayBe != MayBeStatsJson(text.substr(0, kStatsJsonHead)))
        std::abort();
    for (const auto& [csv, p] : StatsJsonRuns(text, "runs/stats.json")) {
        if (csv.empty() || !p.known || p.statsJson != "runs/stats.json")
            std::abort();
        if (!std::isfinite(p.speed) || p.speed < 0.0)
            std::abort();
        for (const std::string* field : {&p.program, &p.commit, &p.pathName, &p.pathHash,
                                         &p.renderer, &p.machine, &p.frame, &p.started})
            CheckText(*field);
    }
    return 0;
}
