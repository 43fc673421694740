// The pictures of qxcam report, read back from what they note as they are
// drawn: the distribution's marks against its axes and its own text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "analysis/report.h"
#include "draw/report_charts.h"
#include "picture_reading.h"

namespace {

// A run whose frames are `ms`, on no known path: a report of it draws the
// distribution alone.
struct Distribution {
    RunSet set;
    FlightPath path;
    Report report;
    ReportPictures pictures;
    ReadPicture picture;

    explicit Distribution(const std::vector<double>& ms)
    {
        RunData run;
        run.shown = "run-1.csv";
        run.columns.frameMs = ms;
        set.runs.push_back(run);
        WarmupRule none;
        none.kind = WarmupRule::Kind::None;
        set.analysed.push_back(AnalyseRun(set.runs.front(), path, none));
        report = BuildReport(set, path, none);
        pictures = CollectReportPictures(set, report, path);
        const std::vector<PictureJob> jobs = ReportPictureJobs(pictures);
        EXPECT_EQ(jobs.size(), 1u) << "without a path only the distribution";
        picture = Read(JobNamed(jobs, "frame_time_distribution"));
    }
};

// n frames of 8 to 12 ms in a spread, and one longest frame well above.
std::vector<double> Frames(std::size_t n, double longest)
{
    std::vector<double> ms;
    for (std::size_t i = 0; i + 1 < n; ++i)
        ms.push_back(8.0 + 4.0 * static_cast<double>((i * 37) % 101) / 100.0);
    ms.push_back(longest);
    return ms;
}

} // namespace

TEST(DistributionPicture, TheMedianDotStandsAtTheMedianItsTextGives)
{
    // An even count whose two middle frames differ: the median (their mean,
    // as the report takes it) is a frame time no frame has.
    std::vector<double> ms(600, 10.0);
    ms.insert(ms.end(), 600, 20.0);
    const Distribution d(ms);
    ASSERT_EQ(d.report.summary.medianMs, 15.0);
    const std::string said = fmt::format("median {:.2f} ms", d.report.summary.medianMs);
    EXPECT_TRUE(d.picture.Says(said)) << "the dot's label";
    EXPECT_NE(d.pictures.subtitle.find(said), std::string::npos) << d.pictures.subtitle;

    const NotedMark dot = d.picture.Mark("median");
    EXPECT_NEAR(d.picture.ValueUp(dot), 15.0, 1.5 * d.picture.PixelUp(dot));
    // At the 50th percentile of the axis.
    EXPECT_NEAR(dot.x, d.picture.Mark("tick q 50").x, 0.5);
    // The histogram's median line at the same frame time.
    const NotedMark line = d.picture.Mark("median line");
    EXPECT_NEAR(d.picture.ValueAcross(line), 15.0, 1.5 * d.picture.PixelAcross(line));
}

TEST(DistributionPicture, TheCurveReachesTheLongestFrame)
{
    // Counts around the old ends of the axis: a tenth of the frames, and
    // beyond the fourth decade.
    for (std::size_t n : {1u, 7u, 999u, 1000u, 25000u}) {
        const double longest = 45.0;
        const Distribution d(Frames(n, longest));
        const NotedMark end = d.picture.Mark("curve end");
        EXPECT_NEAR(d.picture.ValueUp(end), longest, 1.5 * d.picture.PixelUp(end)) << n;
        const NotedMark mark = d.picture.Mark("longest");
        EXPECT_NEAR(mark.x, end.x, 0.5) << n << ": the longest frame where the curve ends";
        EXPECT_NEAR(mark.y, end.y, 0.5) << n;
        EXPECT_TRUE(d.picture.Says(fmt::format("longest {:.2f} ms", longest))) << n;
    }
}

TEST(DistributionPicture, MarksP99AndP999OnlyWithTheFramesTheyNeed)
{
    // Below 100 frames p99 is the longest frame, below 1000 p99.9 is.
    struct Case {
        std::size_t frames;
        bool p99, p999;
    } cases[] = {
        {99, false, false}, {100, true, false}, {999, true, false},
        {1000, true, true}, {4000, true, true},
    };
    for (const Case& c : cases) {
        const Distribution d(Frames(c.frames, 30.0));
        const FrameSummary& s = d.report.summary;
        EXPECT_EQ(d.picture.Marks("p99").size(), c.p99 ? 1u : 0u) << c.frames;
        EXPECT_EQ(d.picture.Marks("p99 line").size(), c.p99 ? 1u : 0u) << c.frames;
        EXPECT_EQ(d.picture.Marks("p99.9").size(), c.p999 ? 1u : 0u) << c.frames;
        EXPECT_EQ(d.picture.Marks("p99.9 line").size(), c.p999 ? 1u : 0u) << c.frames;
        EXPECT_EQ(d.picture.Says("p99.9 needs 1000 frames"), !c.p999) << c.frames;
        if (c.p99) {
            const NotedMark dot = d.picture.Mark("p99");
            EXPECT_NEAR(d.picture.ValueUp(dot), s.p99Ms, 1.5 * d.picture.PixelUp(dot));
            EXPECT_TRUE(d.picture.Says(fmt::format("p99 {:.2f} ms", s.p99Ms))) << c.frames;
        }
        if (c.p999) {
            const NotedMark dot = d.picture.Mark("p99.9");
            EXPECT_NEAR(d.picture.ValueUp(dot), s.p999Ms, 1.5 * d.picture.PixelUp(dot));
            EXPECT_TRUE(d.picture.Says(fmt::format("p99.9 {:.2f} ms", s.p999Ms))) << c.frames;
            EXPECT_LT(s.p999Ms, 30.0) << "a frame below the longest";
        }
    }
}
