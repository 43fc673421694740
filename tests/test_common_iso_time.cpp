#include "iso_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IsoTime, ReadsTheFormsOfIso8601)
{
    // Milliseconds since the epoch, by `date -u -d ... +%s` times 1000.
    const struct {
        const char* text;
        std::int64_t ms;
    } cases[] = {
        {"1970-01-01", 0},
        {"2026-01-02", 1767312000000},
        {"2026-01-02T10:00", 1767348000000},
        {"2026-01-02T10:00:00Z", 1767348000000},
        {"2026-01-02 10:00:00Z", 1767348000000},
        {"2026-01-02T10:00:00.250Z", 1767348000250},
        {"2026-01-02T10:00:00.2509Z", 1767348000250},
        {"2026-01-02T11:30:00+01:30", 1767348000000},
        {"2026-01-02T11:30:00+0130", 1767348000000},
        {"2026-01-02T06:00:00-04", 1767348000000},
        {"2024-02-29T23:59:59Z", 1709251199000},
        {"2000-03-01T00:00:00Z", 951868800000},
    };
    for (const auto& c : cases) {
        std::int64_t ms = -1;
        EXPECT_TRUE(ParseIsoTime(c.text, &ms)) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text;
    }
}

TEST(IsoTime, RefusesWhatIsNotATime)
{
    for (const char* text :
         {"", "yesterday", "2026-1-2", "2026-01-02T", "2026-01-02T10", "2026-13-01", "2026-02-29",
          "2025-02-29T00:00Z", "1900-02-28", "2026-01-02T24:00", "2026-01-02T10:60",
          "2026-01-02T10:00:60", "2026-01-02T10:00:00.Z", "2026-01-02T10:00:00+",
          "2026-01-02T10:00+01:", "2026-01-02T10:00+01:60", "2026-01-02T10:00:00Zjunk",
          "2026-01-02Z", " 2026-01-02"}) {
        std::int64_t ms = 0;
        EXPECT_FALSE(ParseIsoTime(text, &ms)) << text;
    }
}

TEST(IsoTime, WritesUtcAndReadsItBack)
{
    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{1767348000000},
                                  std::int64_t{1767348000250}, std::int64_t{253402300799000}}) {
        const std::string text = IsoTimeText(ms);
        std::int64_t back = -1;
        EXPECT_TRUE(ParseIsoTime(text, &back)) << text;
        EXPECT_EQ(back, ms) << text;
    }
    EXPECT_EQ(IsoTimeText(1767348000000), "2026-01-02T10:00:00Z");
    EXPECT_EQ(IsoTimeText(1767348000250), "2026-01-02T10:00:00.250Z");
    EXPECT_EQ(IsoTimeText(1709251199000), "2024-02-29T23:59:59Z");
}

} // namespace
