#include "analysis/warmup.h"

#include <gtest/gtest.h>

#include "analysis/stutters.h"
#include "tool_error.h"

namespace {

TEST(Warmup, RulesAsWritten)
{
    struct Case {
        std::string text;
        WarmupRule::Kind kind;
        double amount;
    };
    const std::vector<Case> good = {
        {"auto", WarmupRule::Kind::Auto, 0},      {"none", WarmupRule::Kind::None, 0},
        {"2loops", WarmupRule::Kind::Loops, 2},   {"1loop", WarmupRule::Kind::Loops, 1},
        {"1.5s", WarmupRule::Kind::Seconds, 1.5}, {"0s", WarmupRule::Kind::Seconds, 0}};
    for (const Case& c : good) {
        const WarmupRule rule = ParseWarmup(c.text);
        EXPECT_EQ(rule.kind, c.kind) << c.text;
        EXPECT_EQ(rule.amount, c.amount) << c.text;
    }
    for (const char* bad : {"", "2", "loops", "s", "-1s", "1.5loops", "xs", "2 loops", "1sloops"})
        EXPECT_THROW(ParseWarmup(bad), ToolError) << bad;
}

TEST(Warmup, AutoTakesTheStartUpToItsLastStutter)
{
    // 200 frames of 10 ms; shader compiles at frames 0 and 3 take 45 and 60.
    std::vector<double> ms(200, 10.0);
    ms[0] = 45.0;
    ms[3] = 60.0;
    EXPECT_EQ(WarmupFrames(ParseWarmup("auto"), ms, FindStutters(ms), {}, "run"), 4u);
    EXPECT_EQ(WarmupFrames(ParseWarmup("none"), ms, FindStutters(ms), {}, "run"), 0u);
    // A stutter after the first 2 s is the run's own: 100 ms frames, the
    // stutter at 2.5 s.
    std::vector<double> slow(300, 100.0);
    slow[24] = 400.0;
    EXPECT_EQ(WarmupFrames(ParseWarmup("auto"), slow, FindStutters(slow), {}, "run"), 0u);
    // A stutter at frame 16 ends at 2 s exactly, within them; one at 17 ends
    // past.
    for (const auto& [at, cut] : {std::pair<std::size_t, std::size_t>{16, 17}, {17, 0}}) {
        std::vector<double> edge(300, 100.0);
        edge[at] = 400.0;
        EXPECT_EQ(WarmupFrames(ParseWarmup("auto"), edge, FindStutters(edge), {}, "run"), cut)
            << at;
    }
    // Never more than a tenth of the frames: 20 frames, the stutter at 5.
    std::vector<double> few(20, 10.0);
    few[5] = 80.0;
    EXPECT_EQ(WarmupFrames(ParseWarmup("auto"), few, FindStutters(few), {}, "run"), 0u);
}

TEST(Warmup, SecondsAndLoops)
{
    const std::vector<double> ms(10, 10.0);
    const std::vector<char> none(10, 0);
    EXPECT_EQ(WarmupFrames(ParseWarmup("0.05s"), ms, none, {}, "run"), 5u);
    EXPECT_EQ(WarmupFrames(ParseWarmup("0.055s"), ms, none, {}, "run"), 5u);
    const std::vector<int> loop = {-1, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    EXPECT_EQ(WarmupFrames(ParseWarmup("1loop"), ms, none, loop, "run"), 4u);
    EXPECT_EQ(WarmupFrames(ParseWarmup("2loops"), ms, none, loop, "run"), 7u);
    EXPECT_THROW(WarmupFrames(ParseWarmup("1loop"), ms, none, {}, "run"), ToolError);
    EXPECT_THROW(WarmupFrames(ParseWarmup("3loops"), ms, none, loop, "run"), ToolError);
    EXPECT_THROW(WarmupFrames(ParseWarmup("1s"), ms, none, {}, "run"), ToolError);
}

} // namespace
