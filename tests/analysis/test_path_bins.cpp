/*
 * Checks how a closed flight path is cut into bins along its length, either one per segment
 * between knots or at a fixed spacing, and how a distance is mapped to its bin. The paths are
 * squares of side 100, so the bin edges are round numbers.
 */
#include "analysis/path_bins.h"

#include <gtest/gtest.h>

#include "tool_error.h"

namespace {

// A square of side 100 with its closing copy, and a knot that repeats the
// one before (a chord of length 0).
KnotList Square(bool repeat = false)
{
    // The plain square has 5 knots and 4 segments. With the repeat, the second corner comes twice,
    // giving 6 knots and a segment 1 that begins and ends at 100.
    KnotList knots;
    const float corners[5][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        knots.push_back({{corners[i][0], 0.0f, corners[i][1]}, {0.0f, 0.0f, 1.0f}});
        if (repeat && i == 1)
            knots.push_back(knots.back());
    }
    return knots;
}

TEST(PathBins, SegmentsRunFromKnotToKnot)
{
    const PathBins bins = SegmentBins(Square(), "square");
    EXPECT_DOUBLE_EQ(bins.loopLength, 400.0);
    ASSERT_EQ(bins.bins.size(), 4u);
    EXPECT_EQ(bins.bins[2].segment, 2);
    EXPECT_DOUBLE_EQ(bins.bins[2].from, 200.0);
    EXPECT_DOUBLE_EQ(bins.bins[2].to, 300.0);
    // A distance on a knot belongs to the segment that starts there.
    const std::vector<std::pair<double, int>> at = {{0.0, 0},   {99.999, 0}, {100.0, 1}, {250.0, 2},
                                                    {399.9, 3}, {400.0, 3},  {-5.0, 0}};
    // Distances outside the loop are held at its ends: -5 falls in bin 0 and 400 in the last bin.
    for (const auto& [distance, bin] : at)
        EXPECT_EQ(BinAt(bins, distance), bin) << distance;
}

TEST(PathBins, SegmentOfLengthZeroHoldsNoFrame)
{
    const PathBins bins = SegmentBins(Square(true), "square");
    ASSERT_EQ(bins.bins.size(), 5u);
    EXPECT_DOUBLE_EQ(bins.bins[1].from, bins.bins[1].to);
    EXPECT_EQ(BinAt(bins, 100.0), 2);
}

TEST(PathBins, DistanceBinsEndAtTheLoopsEnd)
{
    // 400 / 150 is not whole, so the third bin is only 100 long.
    const PathBins bins = DistanceBins(Square(), 150.0, "square");
    ASSERT_EQ(bins.bins.size(), 3u);
    EXPECT_FALSE(bins.segments);
    EXPECT_EQ(bins.bins[0].segment, -1);
    EXPECT_DOUBLE_EQ(bins.bins[2].from, 300.0);
    EXPECT_DOUBLE_EQ(bins.bins[2].to, 400.0);
    EXPECT_EQ(BinAt(bins, 299.0), 1);
    EXPECT_EQ(BinAt(bins, 300.0), 2);
}

TEST(PathBins, RefusesWhatCannotBeBinned)
{
    // Three knots at one place make a loop of length 0.
    KnotList point(3, KnotRecord{{1, 2, 3}, {0, 0, 1}});
    EXPECT_THROW(SegmentBins(point, "point"), ToolError);
    EXPECT_THROW(SegmentBins({}, "empty"), ToolError);
    EXPECT_THROW(DistanceBins(Square(), 0.0, "square"), ToolError);
    // A spacing this fine would need 4 million bins.
    EXPECT_THROW(DistanceBins(Square(), 1e-4, "square"), ToolError);
}

} // namespace
