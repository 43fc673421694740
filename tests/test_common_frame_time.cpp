// Frame times on the command line: decimals and fractions.
#include <gtest/gtest.h>

#include <string>

#include "frame_time.h"

TEST(CommonFrameTime, TakesADecimalOrAFractionAboveZero)
{
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"0.02", 0.02},  {"1/60", 1.0 / 60.0}, {"2/120", 1.0 / 60.0},
        {"1e-3", 0.001}, {"5", 5.0},           {"0.5/2", 0.25},
    };
    for (const auto& c : cases) {
        double seconds = -1.0;
        EXPECT_TRUE(ParseFrameTime(c.text, &seconds)) << c.text;
        EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
}

TEST(CommonFrameTime, RefusesAnythingElseAndLeavesTheValue)
{
    const char* refused[] = {"",    "0",     "-0.02",    "1/0",          "0/60",  "-1/60",
                             "nan", "inf",   "1/",       "/60",          "1//60", "1/60x",
                             " 1",  "1e400", "1/1e-400", "1e308/1e-308", "0x10",  "1 /60"};
    for (const char* text : refused) {
        double seconds = 7.0;
        EXPECT_FALSE(ParseFrameTime(text, &seconds)) << text;
        EXPECT_EQ(seconds, 7.0) << text;
    }
}
