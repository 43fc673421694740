// Statistics of a run of the frame-rate monitor, and its JSON and CSV files.
#include "frame_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The average rate of `count` frames that took `seconds` together; 0 when
// they took no time.
double Rate(double count, double seconds)
{
    return seconds > 0.0 ? count / seconds : 0.0;
}

// Average rate of the `count` longest frames of `sorted` (ascending).
double SlowestRate(const std::vector<double>& sorted, size_t count)
{
    double sum = 0.0;
    for (size_t i = sorted.size() - count; i < sorted.size(); ++i)
        sum += sorted[i];
    return Rate(static_cast<double>(count), sum);
}

} // namespace

namespace qxkernel {

zekRunSummary Summarize(const FrameLog& log)
{
    zekRunSummary s{};
    const size_t n = log.frames.size();
    if (n == 0)
        return s;

    std::vector<double> times; // seconds, ascending
    times.reserve(n);
    double vertices = 0.0, faces = 0.0, dpCalls = 0.0;
    for (const zekFrameRecord& f : log.frames) {
        times.push_back(f.frameMs / 1000.0);
        vertices += static_cast<double>(f.vertices);
        faces += static_cast<double>(f.faces);
        dpCalls += static_cast<double>(f.dpCalls);
    }
    std::sort(times.begin(), times.end());

    const double frames = static_cast<double>(n);
    s.frameCount = static_cast<unsigned long>(n);
    s.totalTime = log.totalTime;
    s.averageFps = Rate(frames, log.totalTime);
    s.averageVertices = vertices / frames;
    s.averageFaces = faces / frames;
    s.averageDpCalls = dpCalls / frames;

    // Frames of zero duration have no finite rate: they are left out of the
    // minimal and maximal FPS.
    const auto firstTimed = std::upper_bound(times.begin(), times.end(), 0.0);
    if (firstTimed != times.end()) {
        s.minimalFps = 1.0 / times.back();
        s.maximalFps = 1.0 / *firstTimed;
    }

    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    s.medianFps = Rate(1.0, median);
    s.low1PercentFps = SlowestRate(times, std::max<size_t>(1, n / 100));
    s.low01PercentFps = SlowestRate(times, std::max<size_t>(1, n / 1000));
    // Nearest rank: the ceil(0.99 n)-th smallest frame time.
    const size_t rank = (99 * n + 99) / 100;
    s.p99FrameMs = times[rank - 1] * 1000.0;
    return s;
}

} // namespace qxkernel

extern "C" {

int zekKernel_GetRunSummary(zekRunSummary* out)
{
    if (out == nullptr)
        return 0;
    *out = qxkernel::Summarize(qxkernel::SnapshotFrames());
    return out->frameCount > 0 ? 1 : 0;
}

int zekKernel_WriteRunSummaryJson(const char* path)
{
    if (path == nullptr)
        return 0;
    const zekRunSummary s = qxkernel::Summarize(qxkernel::SnapshotFrames());
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return 0;
    std::fprintf(file,
                 "{\n"
                 "  \"frame_count\": %lu,\n"
                 "  \"total_time\": %.9g,\n"
                 "  \"average_fps\": %.9g,\n"
                 "  \"minimal_fps\": %.9g,\n"
                 "  \"maximal_fps\": %.9g,\n"
                 "  \"median_fps\": %.9g,\n"
                 "  \"low_1_percent_fps\": %.9g,\n"
                 "  \"low_0_1_percent_fps\": %.9g,\n"
                 "  \"p99_frame_ms\": %.9g,\n"
                 "  \"average_vertices\": %.9g,\n"
                 "  \"average_faces\": %.9g,\n"
                 "  \"average_draw_calls\": %.9g\n"
                 "}\n",
                 s.frameCount, s.totalTime, s.averageFps, s.minimalFps, s.maximalFps, s.medianFps,
                 s.low1PercentFps, s.low01PercentFps, s.p99FrameMs, s.averageVertices,
                 s.averageFaces, s.averageDpCalls);
    const bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed ? 1 : 0;
}

int zekKernel_WriteFramesCsv(const char* path)
{
    if (path == nullptr)
        return 0;
    const qxkernel::FrameLog log = qxkernel::SnapshotFrames();
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return 0;
    std::fprintf(file, "frame,time,frame_ms,vertices,faces,draw_calls\n");
    for (size_t i = 0; i < log.frames.size(); ++i) {
        const zekFrameRecord& f = log.frames[i];
        std::fprintf(file, "%lu,%.9f,%.6f,%lu,%lu,%lu\n", static_cast<unsigned long>(i), f.time,
                     f.frameMs, f.vertices, f.faces, f.dpCalls);
    }
    const bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed ? 1 : 0;
}

} // extern "C"
