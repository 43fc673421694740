// --until-stable's rule: the 95% interval of the per-loop mean frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "stability.h"

TEST(Stability, HalfTheIntervalOfTheLoopMeansAgainstStudentsT)
{
    // Student's t quantiles at 0.975: 12.7062047 (1 degree of freedom),
    // 4.30265273 (2), 2.26215716 (9), from the tables.
    struct Case {
        std::vector<double> means;
        double meanMs, halfWidthPct;
    } cases[] = {
        {{10, 11}, 10.5, 12.7062047 * std::sqrt(0.5) / std::sqrt(2.0) / 10.5 * 100},
        {{10, 12, 11}, 11.0, 4.30265273 * 1.0 / std::sqrt(3.0) / 11.0 * 100},
        {{8, 8, 8, 8, 8, 8, 8, 8, 8, 9},
         8.1,
         2.26215716 * std::sqrt(0.9 / 9) / std::sqrt(10.0) / 8.1 * 100},
        {{7, 7, 7}, 7.0, 0.0},
    };
    for (const Case& c : cases) {
        const Stability s = LoopStability(c.means);
        EXPECT_EQ(s.loops, static_cast<int>(c.means.size()));
        EXPECT_NEAR(s.meanMs, c.meanMs, 1e-12);
        EXPECT_NEAR(s.halfWidthPct, c.halfWidthPct, 1e-6) << c.means.size() << " loops";
    }
    // One loop says nothing about the spread.
    EXPECT_TRUE(std::isinf(LoopStability({12.0}).halfWidthPct));
    EXPECT_TRUE(std::isinf(LoopStability({}).halfWidthPct));
}

TEST(Stability, LoopTimesAreTheMeasuredFramesOfEachLoop)
{
    LoopTimes times;
    std::string error;
    auto frame = [&](int loop, double seconds, bool measured) {
        FrameInfo f;
        f.sample.loop = loop;
        f.seconds = seconds;
        f.measured = measured;
        ASSERT_TRUE(times.OnFrame(f, error));
    };
    frame(0, 0.010, true);
    frame(0, 0.020, true);
    frame(0, 5.0, false); // paused: not part of the run's times
    frame(1, 0.030, true);
    frame(2, 0.040, true); // the loop in progress
    const std::vector<double> means = times.MeansMs(2);
    ASSERT_EQ(means.size(), 2u);
    EXPECT_NEAR(means[0], 15.0, 1e-9);
    EXPECT_NEAR(means[1], 30.0, 1e-9);
}

TEST(Stability, TheFewestFramesASegmentHadInALoopFlownWhole)
{
    // Three segments, the middle one of no length.
    PathSegments segments;
    segments.chordLengths = {10.0, 0.0, 20.0};
    segments.loopLength = 30.0;
    std::vector<ViewerFrame> frames;
    auto add = [&](int loop, int segment, int count) {
        for (int i = 0; i < count; ++i)
            frames.push_back(ViewerFrame{CameraSample{0.0, loop, segment}, std::nullopt});
    };
    add(0, 0, 5);
    add(0, 2, 9);
    add(1, 0, 4);
    add(1, 2, 7);
    add(2, 0, 1); // the loop in progress when the run stopped
    const SegmentFrames two = FewestSegmentFrames(frames, 2, segments);
    EXPECT_EQ(two.fewest, 4);
    EXPECT_EQ(two.segment, 0);
    EXPECT_EQ(two.loop, 1);
    // A segment crossed without a frame had none.
    const SegmentFrames three = FewestSegmentFrames(frames, 3, segments);
    EXPECT_EQ(three.fewest, 0);
    EXPECT_EQ(three.segment, 2);
    EXPECT_EQ(three.loop, 2);
    // No loop flown whole: nothing to say.
    EXPECT_EQ(FewestSegmentFrames(frames, 0, segments).fewest, -1);

    // The speed that gives the segment the frames wanted, at the run's rate.
    EXPECT_DOUBLE_EQ(SpeedForFrames(two, 600.0, 20), 120.0);
    EXPECT_DOUBLE_EQ(SpeedForFrames({6, 0, 0}, 600.0, 20), 180.0);
    EXPECT_DOUBLE_EQ(SpeedForFrames({7, 0, 0}, 75.0, 20), 26.0) << "26.25, two digits down";
    EXPECT_DOUBLE_EQ(SpeedForFrames(three, 600.0, 20), 15.0) << "as if half a frame";
}
