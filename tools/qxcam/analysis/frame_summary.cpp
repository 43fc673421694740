/*
 * Reduces a set of frame times to one FrameSummary. The median is selected first, because that
 * reorders the whole array; the slowest frames are then moved to the end and sorted, and the
 * percentiles, lows and longest frame are read from there.
 */
#include "analysis/frame_summary.h"

#include <algorithm>

#include "analysis/descriptive.h"

namespace {

double SlowestRate(const double* sorted, std::size_t n, std::size_t count)
{
    double sum = 0.0;
    // Counts on the last `count` values being the slowest; `count` may not exceed n.
    for (std::size_t i = n - count; i < n; ++i)
        sum += sorted[i];
    return sum > 0.0 ? static_cast<double>(count) * 1000.0 / sum : 0.0;
}

} // namespace

double FpsOf(double ms)
{
    return ms > 0.0 ? 1000.0 / ms : 0.0;
}

FrameSummary SummarizeFrames(std::vector<double>& frameMs, std::size_t stutters)
{
    return SummarizeFrames(frameMs.data(), frameMs.size(), stutters);
}

FrameSummary SummarizeFrames(double* frameMs, std::size_t n, std::size_t stutters)
{
    FrameSummary s;
    s.stutters = stutters;
    if (n == 0)
        return s;
    s.frames = n;
    for (std::size_t i = 0; i < n; ++i)
        s.seconds += frameMs[i] / 1000.0;
    s.averageFps = s.seconds > 0.0 ? static_cast<double>(n) / s.seconds : 0.0;
    s.medianMs = MedianInPlace(frameMs, n);
    // Everything above the median comes from the slowest frames: the 1 % of
    // the lows, and the ranks of p99 and p99.9. Those are put last, in order.
    const std::size_t slowest = std::max<std::size_t>(1, n / 100);
    // The lower of the two starts is taken so that the sorted end covers both uses: 250 frames
    // have their 2 slowest from index 248 but p99 at index 247, so sorting starts at 247.
    const std::size_t tail = std::min(n - slowest, NearestRankIndex(n, 0.99));
    std::nth_element(frameMs, frameMs + tail, frameMs + n);
    std::sort(frameMs + tail, frameMs + n);
    s.p99Ms = frameMs[NearestRankIndex(n, 0.99)];
    s.p999Ms = frameMs[NearestRankIndex(n, 0.999)];
    s.p1Fps = FpsOf(s.p99Ms);
    s.p01Fps = FpsOf(s.p999Ms);
    s.low1Fps = SlowestRate(frameMs, n, slowest);
    s.low01Fps = SlowestRate(frameMs, n, std::max<std::size_t>(1, n / 1000));
    s.longestMs = frameMs[n - 1];
    return s;
}
