#include "analysis/stutters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace {

// The rule as it reads: the window kept sorted as it slides, its median
// doubled.
std::vector<char> SortedWindowStutters(const std::vector<double>& frameMs)
{
    const std::size_t n = frameMs.size();
    const std::size_t half = kStutterHalfWindow;
    std::vector<char> stutter(n, 0);
    std::vector<double> window;
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (next < n && next <= i + half) {
            window.insert(std::upper_bound(window.begin(), window.end(), frameMs[next]),
                          frameMs[next]);
            ++next;
        }
        if (i > half)
            window.erase(std::lower_bound(window.begin(), window.end(), frameMs[i - half - 1]));
        const std::size_t w = window.size();
        const double median =
            w % 2 == 1 ? window[w / 2] : (window[w / 2 - 1] + window[w / 2]) / 2.0;
        stutter[i] = frameMs[i] > kStutterFactor * median ? 1 : 0;
    }
    return stutter;
}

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

namespace {

TEST(Stutters, TheQuickTestAgreesWithTheSortedWindowEverywhere)
{
    std::mt19937_64 random(20240601);
    std::vector<std::vector<double>> runs;
    // Noisy frame times with rare spikes, at every short length and longer.
    for (std::size_t n : {0, 1, 2, 3, 15, 16, 30, 31, 32, 45, 46, 47, 62, 63, 1000, 20000}) {
        std::lognormal_distribution<double> jitter(0.0, 0.3);
        std::vector<double> ms(n);
        for (double& v : ms)
            v = 10.0 * jitter(random) * (random() % 50 == 0 ? 5.0 : 1.0);
        runs.push_back(ms);
    }
    // Frames right at twice their neighbours, and a hair either side.
    std::vector<double> edges(400, 8.0);
    for (std::size_t i = 0; i < edges.size(); i += 3)
        edges[i] = i % 2 ? 16.0 : std::nextafter(16.0, i % 4 ? 0.0 : 99.0);
    runs.push_back(edges);
    // Slow stretches that take the median with them, and ramps both ways.
    std::vector<double> steps(600, 5.0);
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i] = (i / 17) % 2 ? 11.0 : 5.0;
    runs.push_back(steps);
    std::vector<double> ramp(300);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = i < 150 ? 1.0 + static_cast<double>(i) : 1.0 + static_cast<double>(300 - i);
    runs.push_back(ramp);
    // Zeros, the smallest and the largest doubles (twice them overflows).
    std::vector<double> extremes(200, 0.0);
    for (std::size_t i = 0; i < extremes.size(); ++i)
        extremes[i] = i % 5 == 0 ? DBL_MAX : i % 7 == 0 ? DBL_MIN / 3 : i % 3 ? 0.0 : DBL_MAX / 2;
    runs.push_back(extremes);
    // Few distinct values, so many ties in every window.
    std::vector<double> ties(5000);
    for (double& v : ties)
        v = static_cast<double>(1 << (random() % 4));
    runs.push_back(ties);
    for (const std::vector<double>& ms : runs) {
        SCOPED_TRACE(ms.size());
        const std::vector<char> all = SortedWindowStutters(ms);
        EXPECT_EQ(FindStutters(ms), all);
        // The first frames alone, each as the whole run flags it.
        const std::size_t n = ms.size();
        for (std::size_t frames : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16),
                                   std::size_t(17), n / 3, n - n / 4, n - 15, n, n + 9}) {
            frames = std::min(frames, n + 9);
            const std::vector<char> first(
                all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(frames, n)));
            ASSERT_EQ(FindStutters(ms, frames), first) << frames;
        }
    }
}

} // namespace
