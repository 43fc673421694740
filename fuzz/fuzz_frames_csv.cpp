// Frames CSV fuzzer: the input bytes are a frames CSV, read as `qxcam
// report` and `compare` read it: with the frame_ms column, and once more
// with the column named on the input's first line when that line is short
// (as --column NAME names a foreign tool's column).
//
// Each reading either throws ToolError (a refusal: one line, naming the
// file) or gives one frame time per row, every one finite and 0 or more,
// as many distances (NaN or finite and 0 or more) and loops (-1 to
// kMaxRunLoops)
// as frame times when it gives them at all. Any other exception, a crash,
// a sanitizer report or an input over the time limit is a finding.
//
// Seeds (corpus/qxcam_fuzz_frames_csv/): the kernel's and the viewer's
// columns, a foreign capture with quoted fields, and refused files.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/frames_csv.h"
#include "tool_error.h"

namespace {

void ReadAs(std::string_view text, const std::string& column)
{
    try {
        const FrameColumns c = ParseFramesCsv(text, "input.csv", column);
        const std::size_t rows = c.frameMs.size();
        if (rows == 0)
            std::abort();
        if ((!c.distance.empty() && c.distance.size() != rows) ||
            (!c.loop.empty() && c.loop.size() != rows))
            std::abort();
        for (double ms : c.frameMs)
            if (!std::isfinite(ms) || ms < 0.0)
                std::abort();
        for (double d : c.distance)
            if (!std::isnan(d) && (!std::isfinite(d) || d < 0.0))
                std::abort();
        for (int loop : c.loop)
            if (loop < -1 || loop > kMaxRunLoops)
                std::abort();
    } catch (const ToolError& e) {
        const std::string message = e.what();
        if (message.rfind("input.csv:", 0) != 0 || message.find('\n') != std::string::npos)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAs(text, "");
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline < 40)
        ReadAs(text.substr(newline + 1), std::string(text.substr(0, newline)));
    return 0;
}
