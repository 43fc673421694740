// The pictures of qxcam compare and ab, read back from what they note as
// they are drawn: the intervals against the change axis, the colours of the
// top view, and the runs on the time line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_fixtures.h"
#include "draw/compare_charts.h"
#include "picture_reading.h"

namespace {

// The square loop as the pictures draw it, without the camera: its knots
// and a curve along its sides.
PathPicture SquarePicture()
{
    const FlightPath path = SquarePath();
    PathPicture p;
    p.name = "square";
    p.loopLength = path.bins.loopLength;
    p.bins = path.bins.bins;
    p.knotDistance = path.bins.knotDistance;
    for (int k = 0; k < 4; ++k) {
        const KnotRecord& knot = path.knots[static_cast<std::size_t>(k)];
        p.knots.push_back({k, knot.position.x, 0.0, knot.position.z, 0.0, 0.0, 1.0,
                           path.bins.knotDistance[static_cast<std::size_t>(k)]});
    }
    for (int d = 0; d <= 400; d += 5) {
        const int side = std::min(d / 100, 3);
        const double t = (d - 100.0 * side) / 100.0;
        const KnotRecord& a = path.knots[static_cast<std::size_t>(side)];
        const KnotRecord& b = path.knots[static_cast<std::size_t>(side + 1)];
        p.curve.push_back({static_cast<double>(d), a.position.x + (b.position.x - a.position.x) * t,
                           0.0, a.position.z + (b.position.z - a.position.z) * t, 0.0});
    }
    return p;
}

BinComparison Bin(int segment, double ratio, Interval ci, Verdict verdict)
{
    BinComparison b;
    b.segment = segment;
    b.from = 100.0 * segment;
    b.to = b.from + 100.0;
    b.baseMs = 10.0;
    b.newMs = 10.0 * ratio;
    b.ratio = ratio;
    b.ci = ci;
    b.verdict = verdict;
    return b;
}

// Pictures of a comparison of these four bins over the square, with a
// loop's median on each side of every bin.
ComparePictures Pictures(const std::vector<BinComparison>& bins)
{
    ComparePictures p;
    p.path = SquarePicture();
    p.title = "square";
    p.comparison.bins = bins;
    p.comparison.overall = Bin(-1, 1.0, {0.99, 1.01}, Verdict::Same);
    for (const BinComparison& b : bins) {
        p.baseLoops.push_back({b.baseMs});
        p.newLoops.push_back({b.newMs});
    }
    return p;
}

ReadPicture Draw(const ComparePictures& p, const std::string& name)
{
    return Read(JobNamed(ComparePictureJobs(p), name));
}

// How far a colour is from grey: its largest channel less its smallest.
double Saturation(const Rgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// One side's runs over the square, named as given, 10 frames a segment:
// loop L of run k takes 10 + k + L / 10 ms a frame, every other frame a
// hundredth more; `started` the stats JSON's start times ("" for none).
RunSet Side(const std::vector<std::string>& names, const std::vector<std::string>& started,
            int loops)
{
    RunSet side;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Each loop's first frame 5 ms longer: its mean, not its median.
        RunData run = SquareRun(loops, 10, [k](int loop, int bin, int frame) {
            return 10.0 + static_cast<double>(k) + loop / 10.0 + (frame % 2) * 0.01 +
                   (bin == 0 && frame == 0 ? 5.0 : 0.0);
        });
        run.shown = "side/" + names[k] + ".csv";
        run.provenance.started = k < started.size() ? started[k] : "";
        side.runs.push_back(run);
    }
    const FlightPath path = SquarePath();
    for (std::size_t k = 0; k < side.runs.size(); ++k) {
        WarmupRule none;
        none.kind = WarmupRule::Kind::None;
        side.analysed.push_back(AnalyseRun(side.runs[k], path, none));
        const std::vector<LoopSample> samples = SampleLoops(side.analysed.back(), path.bins, k);
        side.loops.insert(side.loops.end(), samples.begin(), samples.end());
        side.started.push_back(StartedSeconds(side.runs[k].provenance));
    }
    return side;
}

// The names of the runs on the time line, from left to right.
std::vector<std::string> RunsLeftToRight(const ReadPicture& picture,
                                         const std::vector<std::string>& names)
{
    std::vector<std::pair<double, std::string>> placed;
    for (const NotedText& t : picture.notes.texts)
        if (std::find(names.begin(), names.end(), t.text) != names.end())
            placed.emplace_back(t.x, t.text);
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> order;
    for (const auto& p : placed)
        order.push_back(p.second);
    return order;
}

} // namespace

TEST(ComparePicture, AnIntervalBeyondTheChangeAxisEndsInAnArrow)
{
    // Segment 1's interval runs far above the axis, segment 2's far below
    // it; segments 0 and 3 fit.
    const ComparePictures p = Pictures({
        Bin(0, 1.01, {0.99, 1.03}, Verdict::Unknown),
        Bin(1, 1.10, {1.04, 3.00}, Verdict::Slower),
        Bin(2, 0.95, {0.20, 0.99}, Verdict::Unknown),
        Bin(3, 1.00, {0.98, 1.02}, Verdict::Same),
    });
    const ReadPicture picture = Draw(p, "compare_along_path");
    const std::vector<NotedMark> up = picture.Marks("whisker arrow up");
    const std::vector<NotedMark> down = picture.Marks("whisker arrow down");
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(down.size(), 1u);
    // Each in the middle of its segment along the loop, at its end of the
    // axis, in its verdict's colour.
    EXPECT_NEAR(picture.ValueAcross(up[0]), 150.0, 1.5 * picture.PixelAcross(up[0]));
    EXPECT_NEAR(picture.ValueAcross(down[0]), 250.0, 1.5 * picture.PixelAcross(down[0]));
    const double top = picture.ValueUp(up[0]), bottom = picture.ValueUp(down[0]);
    EXPECT_NEAR(top, -bottom, 1e-6) << "the axis is symmetric";
    EXPECT_GT(top, 10.0) << "the axis holds the change itself";
    EXPECT_LT(top, 200.0) << "but not the interval";
    EXPECT_GT(up[0].color.r, up[0].color.b) << "slower";
}

TEST(ComparePicture, TheTopViewMutesTheBinsItCouldNotDecide)
{
    // Segments 0 and 1 changed alike, but only segment 0 is decided.
    const ComparePictures p = Pictures({
        Bin(0, 1.08, {1.05, 1.11}, Verdict::Slower),
        Bin(1, 1.08, {0.95, 1.21}, Verdict::Unknown),
        Bin(2, 1.00, {0.99, 1.01}, Verdict::Same),
        Bin(3, 0.92, {0.80, 1.04}, Verdict::Unknown),
    });
    const ReadPicture picture = Draw(p, "compare_top_view");
    const Rgb decided = picture.Mark("segment 0").color;
    const Rgb undecided = picture.Mark("segment 1").color;
    EXPECT_GT(decided.r, decided.b + 0.2) << "slower is red";
    EXPECT_GT(undecided.r, undecided.b) << "muted, it still leans the way it changed";
    EXPECT_LT(Saturation(undecided), Saturation(decided) / 2.0);
    const Rgb faster = picture.Mark("segment 3").color;
    EXPECT_GT(faster.b, faster.r) << "faster leans blue";
    EXPECT_LT(Saturation(faster), Saturation(decided) / 2.0);
    // Only the decided bin is labelled with its change.
    EXPECT_TRUE(picture.Says("+8.0 %"));
    EXPECT_FALSE(picture.Says("-8.0 %"));
}

TEST(ComparePicture, RunsStandOnTheTimeLineInTheOrderTheyFlew)
{
    struct Case {
        const char* what;
        std::vector<std::string> base, baseStarted, fresh, freshStarted;
        bool paired, timed;
        std::vector<std::string> order;
    } cases[] = {
        // No start times: each side as given (run-2 before run-12), BASE
        // first.
        {"unpaired, no times",
         {"run-2", "run-12"},
         {},
         {"run-3", "run-10"},
         {},
         false,
         false,
         {"run-2", "run-12", "run-3", "run-10"}},
        // Start times, in another order than given.
        {"unpaired, timed",
         {"run-2", "run-12"},
         {"2026-01-05T10:00:30Z", "2026-01-05T10:00:00Z"},
         {"run-3", "run-10"},
         {"2026-01-05T10:02:00Z", "2026-01-05T10:01:00Z"},
         false,
         true,
         {"run-12", "run-2", "run-10", "run-3"}},
        // A start time missing: the order run.
        {"unpaired, a time missing",
         {"run-2", "run-12"},
         {"2026-01-05T10:00:30Z", "2026-01-05T10:00:00Z"},
         {"run-3"},
         {"not a time"},
         false,
         false,
         {"run-2", "run-12", "run-3"}},
        // ab's rounds of BASE NEW NEW BASE, numbered as flown.
        {"paired",
         {"run-1", "run-4", "run-5", "run-8"},
         {},
         {"run-2", "run-3", "run-6", "run-7"},
         {},
         true,
         false,
         {"run-1", "run-2", "run-3", "run-4", "run-5", "run-6", "run-7", "run-8"}},
    };
    for (const Case& c : cases) {
        const RunSet base = Side(c.base, c.baseStarted, 2);
        const RunSet fresh = Side(c.fresh, c.freshStarted, 2);
        ComparePictures p = Pictures({Bin(0, 1.0, {0.99, 1.01}, Verdict::Same)});
        p.comparison.paired = c.paired;
        p.timeline = CollectTimeline(base, fresh, c.paired, &p.timed);
        EXPECT_EQ(p.timed, c.timed) << c.what;
        const ReadPicture picture = Draw(p, "compare_over_time");
        std::vector<std::string> names = c.base;
        names.insert(names.end(), c.fresh.begin(), c.fresh.end());
        EXPECT_EQ(RunsLeftToRight(picture, names), c.order) << c.what;
        // ab's rounds are marked, each where its first run starts.
        if (c.paired) {
            for (int r = 0; r < 2; ++r) {
                const NotedMark round = picture.Mark("round " + std::to_string(r + 1));
                const NotedMark first =
                    picture.Marks("BASE loop " + c.base[static_cast<std::size_t>(2 * r)]).front();
                EXPECT_LT(round.x, first.x) << "round " << r + 1;
                if (r == 1) {
                    EXPECT_GT(round.x, picture.Marks("BASE loop run-4").back().x);
                }
            }
            EXPECT_EQ(picture.Marks("round 3").size(), 0u);
        } else {
            EXPECT_EQ(picture.Marks("round 1").size(), 0u) << c.what;
        }
    }
}

TEST(ComparePicture, EachLoopIsADotAtItsMedianAndEachRunABarAtTheirs)
{
    // Two runs of three loops each: loop L of run k at 10 + k + L / 10 ms.
    const RunSet base = Side({"run-1", "run-2"}, {}, 3);
    const RunSet fresh = Side({"run-1"}, {}, 3);
    ComparePictures p = Pictures({Bin(0, 1.0, {0.99, 1.01}, Verdict::Same)});
    p.timeline = CollectTimeline(base, fresh, false, &p.timed);
    const ReadPicture picture = Draw(p, "compare_over_time");
    for (int k = 0; k < 2; ++k) {
        const std::string name = "run-" + std::to_string(k + 1);
        const std::vector<NotedMark> loops = picture.Marks("BASE loop " + name);
        ASSERT_EQ(loops.size(), 3u) << name;
        for (std::size_t loop = 0; loop < loops.size(); ++loop) {
            // The median of two frame times a hundredth apart.
            const double median = 10.0 + k + static_cast<double>(loop) / 10.0 + 0.005;
            EXPECT_NEAR(picture.ValueUp(loops[loop]), median, 1.5 * picture.PixelUp(loops[loop]))
                << name << " loop " << loop;
            if (loop > 0) {
                EXPECT_GT(loops[loop].x, loops[loop - 1].x) << name << " loop " << loop;
            }
        }
        const NotedMark bar = picture.Mark("BASE run median " + name);
        EXPECT_NEAR(picture.ValueUp(bar), 10.0 + k + 0.105, 1.5 * picture.PixelUp(bar)) << name;
        // The middle loop in the middle of its run: the loops take 0.4 s
        // each, a hundredth longer each time.
        EXPECT_NEAR(loops[1].x, bar.x, 3.0) << name;
    }
    EXPECT_EQ(picture.Marks("NEW loop run-1").size(), 3u);
    EXPECT_GT(picture.Marks("NEW loop run-1").front().x, picture.Marks("BASE loop run-2").back().x);
}
