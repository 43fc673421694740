/*
 * Cuts a loop into bins, by segment or by fixed length, and finds the bin for a distance. Both
 * builders start from Loop, which measures the chords and refuses a path without a usable length.
 * The segments flag they leave tells BinAt whether to search the knot distances or the bin starts.
 */
#include "analysis/path_bins.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "message_text.h"
#include "run_data_format.h"
#include "tool_error.h"

namespace {

constexpr std::size_t kMaxBins = 100000;

PathBins Loop(const KnotList& knots, const std::string& shownName)
{
    PathBins out;
    out.knotDistance = ChordDistances(knots);
    out.loopLength = out.knotDistance.empty() ? 0.0 : out.knotDistance.back();
    if (!(out.loopLength > 0.0) || !std::isfinite(out.loopLength))
        FailFile(shownName, "the path has no length; there is nothing to align frames to");
    return out;
}

} // namespace

PathBins SegmentBins(const KnotList& knots, const std::string& shownName)
{
    PathBins out = Loop(knots, shownName);
    for (std::size_t i = 0; i + 1 < knots.size(); ++i)
        out.bins.push_back({static_cast<int>(i), out.knotDistance[i], out.knotDistance[i + 1]});
    return out;
}

PathBins DistanceBins(const KnotList& knots, double length, const std::string& shownName)
{
    PathBins out = Loop(knots, shownName);
    out.segments = false;
    if (!(length > 0.0) || !std::isfinite(length))
        Fail("--bin-length: the bin length must be a number above 0");
    // A loop of 25 with length 10 gives 3 bins: 0 to 10, 10 to 20 and 20 to 25. The limit is
    // tested on the double, before the cast, because a tiny length can give a count no int holds.
    const double count = std::ceil(out.loopLength / length);
    if (count > static_cast<double>(kMaxBins))
        Fail("--bin-length " + NumberText(length) + ": it cuts the loop of " +
             NumberText(out.loopLength) + " into more than " + std::to_string(kMaxBins) + " bins");
    const int bins = std::max(1, static_cast<int>(count));
    for (int i = 0; i < bins; ++i)
        out.bins.push_back({-1, i * length, std::min(out.loopLength, (i + 1) * length)});
    return out;
}

int BinAt(const PathBins& bins, double distanceInLoop)
{
    if (bins.segments)
        return std::max(0, SegmentAtLoopDistance(bins.knotDistance, distanceInLoop));
    // With starts 0, 10 and 20, distance 10 finds the bin starting at 20, and one step back gives
    // bin 1. A negative distance gives -1 before the clamp.
    const auto above = std::upper_bound(bins.bins.begin(), bins.bins.end(), distanceInLoop,
                                        [](double d, const PathBin& bin) { return d < bin.from; });
    const int index = static_cast<int>(above - bins.bins.begin()) - 1;
    return std::clamp(index, 0, static_cast<int>(bins.bins.size()) - 1);
}
