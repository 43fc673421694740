#include "analysis/warmup.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "analysis/place_spans.h"
#include "analysis/stutters.h"
#include "tool_error.h"

namespace {

// The rule's cut of a run whose frames lie on the loops `loop` (-1 where
// not placed), or of a run without distances when `loop` is empty.
std::size_t Cut(const char* rule, const std::vector<double>& ms, const std::vector<char>& stutters,
                const std::vector<std::int32_t>& loop = {})
{
    std::vector<std::int32_t> bin;
    for (std::int32_t l : loop)
        bin.push_back(l < 0 ? -1 : 0);
    return WarmupFrames(ParseWarmup(rule), ms, stutters, SpansOf(loop, bin), !loop.empty(), "run");
}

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
    // Refused are a number without a unit, a unit without a number, negative or fractional loop
    // counts, inner spaces and text left over after a unit; only seconds may have a fraction.
    for (const char* bad : {"", "2", "loops", "s", "-1s", "1.5loops", "xs", "2 loops", "1sloops"})
        EXPECT_THROW(ParseWarmup(bad), ToolError) << bad;
}

TEST(Warmup, AutoTakesTheStartUpToItsLastStutter)
{
    // 200 frames of 10 ms; shader compiles at frames 0 and 3 take 45 and 60.
    std::vector<double> ms(200, 10.0);
    ms[0] = 45.0;
    ms[3] = 60.0;
    EXPECT_EQ(Cut("auto", ms, FindStutters(ms)), 4u);
    EXPECT_EQ(Cut("none", ms, FindStutters(ms)), 0u);
    // A stutter after the first 2 s is the run's own: 100 ms frames, the
    // stutter at 2.5 s.
    std::vector<double> slow(300, 100.0);
    slow[24] = 400.0;
    EXPECT_EQ(Cut("auto", slow, FindStutters(slow)), 0u);
    // A stutter at frame 16 ends at 2 s exactly, within them; one at 17 ends
    // past.
    for (const auto& [at, cut] : {std::pair<std::size_t, std::size_t>{16, 17}, {17, 0}}) {
        std::vector<double> edge(300, 100.0);
        edge[at] = 400.0;
        EXPECT_EQ(Cut("auto", edge, FindStutters(edge)), cut) << at;
    }
    // Never more than a tenth of the frames: 20 frames, the stutter at 5.
    std::vector<double> few(20, 10.0);
    few[5] = 80.0;
    EXPECT_EQ(Cut("auto", few, FindStutters(few)), 0u);
}

TEST(Warmup, SecondsAndLoops)
{
    const std::vector<double> ms(10, 10.0);
    const std::vector<char> none(10, 0);
    EXPECT_EQ(Cut("0.05s", ms, none), 5u);
    EXPECT_EQ(Cut("0.055s", ms, none), 5u);
    const std::vector<std::int32_t> loop = {-1, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    EXPECT_EQ(Cut("1loop", ms, none, loop), 4u);
    EXPECT_EQ(Cut("2loops", ms, none, loop), 7u);
    EXPECT_THROW(Cut("1loop", ms, none), ToolError);
    EXPECT_THROW(Cut("3loops", ms, none, loop), ToolError);
    EXPECT_THROW(Cut("1s", ms, none), ToolError);
}

} // namespace
