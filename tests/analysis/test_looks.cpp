/*
 * Checks when a comparison is looked at and when it may stop. LookRounds gives the round counts to
 * look at, ParseAskedBins the bins that matter, and AskedDecided and AskedUndecidable judge a
 * Comparison by those bins alone.
 */
#include "analysis/looks.h"

#include <gtest/gtest.h>

#include "tool_error.h"

namespace {

TEST(Looks, AtTheFirstRoundsThenEachDoublingAndTheMost)
{
    // The next doubling, 16, would pass the most rounds, so 10 ends the list.
    EXPECT_EQ(LookRounds(2, 10), (std::vector<int>{2, 4, 8, 10}));
    EXPECT_EQ(LookRounds(3, 3), (std::vector<int>{3}));
    EXPECT_EQ(LookRounds(1, 4), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(LookRounds(5, 6), (std::vector<int>{5, 6}));
    // The powers 2^0 to 2^19 are 20 looks, and 1000000 itself is the last.
    EXPECT_EQ(LookRounds(1, 1000000).size(), 21u);
}

TEST(Looks, TheBinsAskedFor)
{
    EXPECT_TRUE(ParseAskedBins("all").all);
    const AskedBins some = ParseAskedBins("3,overall,12");
    EXPECT_FALSE(some.all);
    EXPECT_EQ(some.bins, (std::vector<int>{3, kOverall, 12}));
    for (const char* bad : {"", "3,", "x", "-1", "3.5", "1,,2"})
        EXPECT_THROW(ParseAskedBins(bad), ToolError) << bad;
    // Bins count from 0, so bin 12 needs 13 of them.
    EXPECT_NO_THROW(CheckAskedBins(some, 13));
    EXPECT_THROW(CheckAskedBins(some, 12), ToolError);
}

TEST(Looks, StopWhenTheBinsAskedForAreDecidedOrCannotBe)
{
    Comparison c;
    c.bins.resize(3);
    // Everything starts out decided; from here on only bin 1 is changed.
    for (BinComparison* b : {&c.overall, &c.bins[0], &c.bins[1], &c.bins[2]}) {
        b->baseSamples = b->newSamples = 6;
        b->verdict = Verdict::Same;
    }
    c.bins[1].verdict = Verdict::Unknown;
    c.bins[1].needed = 7;
    const AskedBins all = ParseAskedBins("all");
    const AskedBins others = ParseAskedBins("0,2,overall");
    EXPECT_FALSE(AskedDecided(c, all));
    EXPECT_TRUE(AskedDecided(c, others));
    EXPECT_FALSE(AskedUndecidable(c, all)); // 7 more rounds would do
    c.bins[1].needed = 0;
    EXPECT_TRUE(AskedUndecidable(c, all)); // none up to the most rounds would
    c.bins[1].spreadKnown = false;
    EXPECT_FALSE(AskedUndecidable(c, all)); // its spread is not known yet
    // A bin no loop of a side reaches waits for nothing under "all".
    c.bins[1].baseSamples = 0;
    EXPECT_TRUE(AskedDecided(c, all));
    // Named outright, a bin without samples is not passed over: it counts as undecidable, not as
    // decided.
    EXPECT_FALSE(AskedDecided(c, ParseAskedBins("1")));
    EXPECT_TRUE(AskedUndecidable(c, ParseAskedBins("1")));
}

} // namespace
