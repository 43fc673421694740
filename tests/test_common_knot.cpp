// The closing-copy rule shared by every program that reads knots.
#include <gtest/gtest.h>

#include <cmath>

#include "knot.h"

TEST(CommonKnot, ClosingCopyIsTheFirstKnotBitForBit)
{
    const KnotRecord a{{1, 2, 3}, {0, 0, 1}};
    const KnotRecord b{{4, 5, 6}, {1, 0, 0}};
    KnotRecord minusZero = a;
    minusZero.direction.x = -0.0f;
    KnotRecord withNan = a;
    withNan.position.y = std::nanf("");
    const struct {
        const char* what;
        KnotList knots;
        bool closed;
    } cases[] = {
        {"no knots", {}, false},
        {"one knot is not a loop", {a}, false},
        {"last equals first", {a, b, a}, true},
        {"two equal knots", {a, a}, true},
        {"last differs", {a, b, b}, false},
        {"-0 is not 0", {a, b, minusZero}, false},
        {"the same NaN is the same bits", {withNan, b, withNan}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsWithClosingCopy(c.knots), c.closed) << c.what;
}

TEST(CommonKnot, ChordDistancesSumInDoubleFromKnotZero)
{
    // A 3-4-5 step, a knot that repeats, then one coordinate too fine for a
    // float sum: 1e8 + 0.5 stays 1e8 in float, not in double.
    const KnotList knots = {{{0, 0, 0}, {0, 0, 1}},
                            {{3, 4, 0}, {0, 0, 1}},
                            {{3, 4, 0}, {0, 0, 1}},
                            {{3, 4, 1e8f}, {0, 0, 1}},
                            {{3, 4.5f, 1e8f}, {0, 0, 1}}};
    const std::vector<double> d = ChordDistances(knots);
    ASSERT_EQ(d.size(), knots.size());
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 5.0);
    EXPECT_EQ(d[2], 5.0);
    EXPECT_EQ(d[3], 5.0 + 1e8);
    EXPECT_EQ(d[4], 5.0 + 1e8 + 0.5);
    EXPECT_TRUE(ChordDistances({}).empty());
}
