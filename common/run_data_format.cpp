/*
 * Fixes the order of columns and keys in run data, sorts names with numbers in them, and finds the
 * path segment for a distance. SegmentAtRunDistance folds a whole run's distance into one loop and
 * leaves the search to SegmentAtLoopDistance. Both take the knots' distances from the start in
 * ascending order and give -1 when there is no segment to name.
 */
#include "run_data_format.h"

#include <algorithm>
#include <cmath>

const std::vector<std::string> kKernelFramesColumns = {
    kColumnFrame, kColumnTime, kColumnFrameMs, kColumnVertices, kColumnFaces, kColumnDrawCalls};

// Begins with the columns of kKernelFramesColumns and ends with those of kPlaceFramesColumns, each
// in the same order.
const std::vector<std::string> kViewerFramesColumns = {
    kColumnFrame,     kColumnTime,  kColumnFrameMs,  kColumnVertices, kColumnFaces,
    kColumnDrawCalls, kColumnGpuMs, kColumnDistance, kColumnLoop,     kColumnSegment};

const std::vector<std::string> kPlaceFramesColumns = {kColumnDistance, kColumnLoop, kColumnSegment};

const std::vector<std::string> kRendererKeys = {"renderer", "version", "vendor", "platform"};
const std::vector<std::string> kMachineKeys = {"cpu", "os", "lp_num_threads", "gallium_driver"};

const std::vector<std::string> kSummaryKeys = {
    "frame_count",  "total_time",       "average_fps",       "minimal_fps",
    "maximal_fps",  "median_fps",       "low_1_percent_fps", "low_0_1_percent_fps",
    "p99_frame_ms", "average_vertices", "average_faces",     "average_draw_calls"};

std::string FramesCsvHeader(const std::vector<std::string>& columns)
{
    std::string line;
    for (const std::string& name : columns)
        line += (line.empty() ? "" : ",") + name;
    return line + "\n";
}

// A strict order, false for equal names, as std::sort requires: "run2" comes before "run10", and
// "run2" before "run02".
bool NaturalLess(const std::string& a, const std::string& b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (!digit(a[i]) || !digit(b[j])) {
            // Compared unsigned, so bytes above 0x7F sort after ASCII whatever the sign of char.
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
            continue;
        }
        // Two runs of digits: by value (fewer significant digits is less,
        // then digit by digit), then by their leading zeros.
        std::size_t zi = i, zj = j;
        while (zi < a.size() && a[zi] == '0')
            ++zi;
        while (zj < b.size() && b[zj] == '0')
            ++zj;
        std::size_t ei = zi, ej = zj;
        while (ei < a.size() && digit(a[ei]))
            ++ei;
        while (ej < b.size() && digit(b[ej]))
            ++ej;
        // Digits are never converted to a number, so a run of any length cannot overflow.
        if (ei - zi != ej - zj)
            return ei - zi < ej - zj;
        const int order = a.compare(zi, ei - zi, b, zj, ej - zj);
        if (order != 0)
            return order < 0;
        if (zi - i != zj - j)
            return zi - i < zj - j;
        i = ei;
        j = ej;
    }
    return a.size() - i < b.size() - j;
}

double CameraRunDistance(float progressPercent, float pathLength)
{
    // Progress above 100 is not clamped: 250 percent of a path of 80 gives 200.
    return static_cast<double>(progressPercent) / 100.0 * static_cast<double>(pathLength);
}

int SegmentAtLoopDistance(const std::vector<double>& knotDistance, double distanceInLoop)
{
    // NaN compares false with every knot, so the search would otherwise report the last segment.
    if (knotDistance.size() < 2 || std::isnan(distanceInLoop))
        return -1;
    const auto segmentEnd = knotDistance.end() - 1; // the last knot starts no segment
    // With knots at 0, 10 and 25, distance 9 gives segment 0 and 10 gives segment 1, as a knot
    // belongs to the segment it starts. The clamp puts -1 in segment 0 and 30 in segment 1.
    const auto above = std::upper_bound(knotDistance.begin(), segmentEnd, distanceInLoop);
    const long index = static_cast<long>(above - knotDistance.begin()) - 1;
    return static_cast<int>(std::clamp<long>(index, 0, static_cast<long>(knotDistance.size()) - 2));
}

int SegmentAtRunDistance(const std::vector<double>& knotDistance, double runDistance)
{
    if (knotDistance.size() < 2 || !std::isfinite(runDistance))
        return -1;
    const double length = knotDistance.back();
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 0.0) || !std::isfinite(length))
        return -1;
    // fmod keeps the sign of the run distance. For a loop of 25, 60 folds to 10 and -5 becomes 20;
    // exactly 25 folds to 0, the start of the next loop.
    double along = std::fmod(runDistance, length);
    if (along < 0.0)
        along += length;
    return SegmentAtLoopDistance(knotDistance, along);
}
