#include "analysis/run_sets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RunSets, WhenARunStartedByItsProvenance)
{
    // Seconds since 1970 by `date -u -d ... +%s`; the start time is read as
    // every other ISO 8601 time, with its offset.
    const struct {
        const char* started;
        double seconds; // NaN: unknown
    } cases[] = {
        {"2026-01-02T03:04:05Z", 1767323045.0},      {"2026-01-02T04:04:05+01:00", 1767323045.0},
        {"2026-01-02T03:04:05.250Z", 1767323045.25}, {"", std::nan("")},
        {"2026-02-30T00:00:00Z", std::nan("")},      {" x", std::nan("")},
    };
    for (const auto& c : cases) {
        Provenance p;
        p.started = c.started;
        const double got = StartedSeconds(p);
        if (std::isnan(c.seconds))
            EXPECT_TRUE(std::isnan(got)) << c.started;
        else
            EXPECT_DOUBLE_EQ(got, c.seconds) << c.started;
    }
}

} // namespace
