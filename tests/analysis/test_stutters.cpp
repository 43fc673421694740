#include "analysis/stutters.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::size_t> Flagged(const std::vector<double>& ms)
{
    const std::vector<char> flags = FindStutters(ms);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            at.push_back(i);
    return at;
}

TEST(Stutters, LongFramesAmongShortOnesAndNotSlowStretches)
{
    std::vector<double> ms(200, 10.0);
    ms[0] = 25.0;   // at the very start: a window of 16 frames
    ms[50] = 20.5;  // just over twice
    ms[60] = 20.0;  // exactly twice is not a stutter
    ms[199] = 30.0; // at the very end
    // A slow stretch longer than half the window moves the median with it.
    for (int i = 100; i < 120; ++i)
        ms[static_cast<std::size_t>(i)] = 40.0;
    EXPECT_EQ(Flagged(ms), (std::vector<std::size_t>{0, 50, 199}));
}

TEST(Stutters, TheWindowSlidesWithTheFrameTimes)
{
    // The frame times double halfway; the same 45 ms frame is a stutter
    // among 10 ms frames and not among 25 ms ones.
    std::vector<double> ms(100, 10.0);
    for (std::size_t i = 50; i < 100; ++i)
        ms[i] = 25.0;
    ms[20] = 45.0;
    ms[80] = 45.0;
    EXPECT_EQ(Flagged(ms), (std::vector<std::size_t>{20}));
    EXPECT_TRUE(Flagged({}).empty());
    EXPECT_TRUE(Flagged({5.0}).empty());
}

} // namespace
