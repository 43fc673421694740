/*
 * Copies the kernel's frame records out and joins them by index with the viewer's own per-frame
 * data into CSV text held in memory.
 */
#include "frames_csv.h"

#include <iterator>

#include <fmt/format.h>

#include "run_data_format.h"

std::vector<zekFrameRecord> ReadKernelFrames()
{
    std::vector<zekFrameRecord> frames;
    const unsigned long count = zekKernel_GetFrameCount();
    frames.reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        zekFrameRecord record{};
        if (zekKernel_GetFrame(i, &record))
            frames.push_back(record);
    }
    return frames;
}

std::string FormatFramesCsv(const std::vector<zekFrameRecord>& frames,
                            const std::vector<ViewerFrame>& extras)
{
    std::string out = FramesCsvHeader(kViewerFramesColumns);
    // Appends to out, so text written through it and text added with += stay in call order.
    auto line = std::back_inserter(out);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const zekFrameRecord& f = frames[i];
        fmt::format_to(line, "{},{},{},{},{},{},", i + 1, f.time, f.frameMs, f.vertices, f.faces,
                       f.dpCalls);
        if (i < extras.size()) {
            const ViewerFrame& e = extras[i];
            if (e.gpuMs)
                fmt::format_to(line, "{}", *e.gpuMs);
            fmt::format_to(line, ",{},{},{}\n", e.sample.distance, e.sample.loop, e.sample.segment);
        } else {
            // The record's fields already end in a comma, so three more make the last four fields
            // empty.
            out += ",,,\n";
        }
    }
    return out;
}
