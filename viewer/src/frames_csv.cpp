#include "frames_csv.h"

#include <cstdio>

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
                            const std::vector<CameraSample>& samples)
{
    std::string out = "frame,time,frame_ms,vertices,faces,draw_calls,distance,loop,segment\n";
    char line[256];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const zekFrameRecord& f = frames[i];
        int n = std::snprintf(line, sizeof line, "%zu,%.6f,%.4f,%lu,%lu,%lu", i, f.time, f.frameMs,
                              f.vertices, f.faces, f.dpCalls);
        out.append(line, static_cast<std::size_t>(n));
        if (i < samples.size())
            n = std::snprintf(line, sizeof line, ",%.3f,%d,%d\n", samples[i].distance,
                              samples[i].loop, samples[i].segment);
        else
            n = std::snprintf(line, sizeof line, ",,,\n");
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": cannot create";
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = path + ": write failed";
        return false;
    }
    return true;
}
