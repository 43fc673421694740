/*
 * Gathers the frame times of a set of runs and draws them as up to three pages: along the path, as
 * a distribution, and on the top view. CollectReportPictures comes first and prepares everything
 * the pages read: sorted times, bin medians and thinned traces. WriteReportPictures then wraps the
 * drawing functions as jobs and hands them over for writing. Without a known path the bins and
 * traces stay empty and `placed` stays false, so just the distribution is drawn. Both path pages
 * colour by the same median range and can be compared directly.
 */
#include "draw/report_charts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "analysis/descriptive.h"
#include "draw/picture_file.h"
#include "tool_error.h"

namespace {

constexpr double kColumns = 1400.0; // pixel columns a trace is thinned to

// Eight loop colours that stay apart on white (Okabe and Ito's palette).
const Rgb kLoopColors[8] = {{0.00, 0.45, 0.70}, {0.90, 0.62, 0.00}, {0.00, 0.62, 0.45},
                            {0.80, 0.47, 0.65}, {0.34, 0.71, 0.91}, {0.84, 0.37, 0.00},
                            {0.50, 0.50, 0.50}, {0.94, 0.89, 0.26}};
// More than the eight colours above, so loops 9 to 12 repeat the first four. Beyond this number
// the traces turn into thin grey lines.
constexpr std::size_t kMostLoopsInColour = 12;

// The range of the bins' medians, for the colour scale.
std::pair<double, double> MedianRange(const std::vector<double>& medians)
{
    double lo = 1e300, hi = -1e300;
    for (double m : medians)
        if (std::isfinite(m)) {
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
    // The bounds are still crossed when no median was finite; any range that is not empty will do
    // then.
    if (lo > hi)
        return {0.0, 1.0};
    // Equal medians would make Fraction divide by almost nothing. Widened to 1 ms, a single value
    // of 8 gives 7.5 to 8.5 and lands in the middle of the scale.
    if (hi - lo < 1e-9)
        return {lo - 0.5, hi + 0.5};
    return {lo, hi};
}

// 0 for the fastest bin and 1 for the slowest. The range must not be empty, which MedianRange sees
// to; NaN passes through, so callers test for it.
double Fraction(double v, const std::pair<double, double>& range)
{
    return (v - range.first) / (range.second - range.first);
}

// The bins in order of their median, slowest first.
std::vector<std::size_t> SlowestBins(const std::vector<double>& medians, std::size_t count)
{
    // Bins without a median are dropped before sorting, because a comparison with NaN would break
    // the ordering that std::sort requires.
    std::vector<std::size_t> order;
    for (std::size_t b = 0; b < medians.size(); ++b)
        if (std::isfinite(medians[b]))
            order.push_back(b);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return medians[a] > medians[b]; });
    if (order.size() > count)
        order.resize(count);
    return order;
}

// Returns an empty string when no bin has a median.
std::string SlowestLine(const ReportPictures& p)
{
    std::string line;
    for (std::size_t b : SlowestBins(p.binMedianMs, 3))
        line += (line.empty() ? "slowest: " : ", ") +
                fmt::format("{} ({:.2f} ms median)", BinLabel(p.path, b), p.binMedianMs[b]);
    return line;
}

// Paints in layers: the shading of the bins, the frame, the traces, the marks for cut-off frames,
// and last the median line over them. The medians are read by the index of the path's bins, so the
// two lists must match in number and order.
void DrawAlongPath(cairo_t* cr, const ReportPictures& p)
{
    PageHeader(cr, "Frame time along the path: " + p.title, p.subtitle);
    const Rect box{110, 160, 1180, 600};
    const auto range = MedianRange(p.binMedianMs);
    // The top leaves 15 percent above p99.9 and 40 percent above the highest median, whichever is
    // more: a p99.9 of 20 ms gives 23, but a median of 18 ms gives 25.2 and wins. Rare longer
    // frames may lie beyond it, so that they don't flatten the rest.
    double top = p.summary.p999Ms * 1.15;
    for (double m : p.binMedianMs)
        if (std::isfinite(m))
            top = std::max(top, m * 1.4);
    const double vMax = RoundUp(std::max(top, 1e-3));

    Panel(cr, box, "", "");
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    // The tiny lower limit keeps a loop without length from making the mapping divide by zero.
    const Mapping shadeMap{box, 0.0, std::max(p.path.loopLength, 1e-9), 0.0, vMax};
    ShadeBins(cr, shadeMap, p.path, [&](std::size_t b, double* alpha) {
        *alpha = std::isfinite(p.binMedianMs[b]) ? 0.45 : 0.0;
        return SlowColor(Fraction(p.binMedianMs[b], range));
    });
    cairo_restore(cr);
    const Mapping m = DrawAlongFrame(cr, box, p.path, vMax, "frame time (ms)");

    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    const bool coloured = p.traces.size() <= kMostLoopsInColour;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t t = 0; t < p.traces.size(); ++t) {
        const auto& trace = p.traces[t];
        for (std::size_t i = 0; i < trace.size(); ++i) {
            // A frame above the chart is held at its top edge, so the trace runs along the edge
            // there.
            const double y = m.Y(std::min(trace[i].second, vMax));
            if (i == 0)
                cairo_move_to(cr, m.X(trace[i].first), y);
            else
                cairo_line_to(cr, m.X(trace[i].first), y);
        }
        if (coloured) {
            SetColor(cr, kLoopColors[t % 8], 0.8);
            cairo_set_line_width(cr, 1.3);
        } else {
            SetColor(cr, kMuted, 0.25);
            cairo_set_line_width(cr, 0.8);
        }
        cairo_stroke(cr);
    }
    // Frames beyond the top of the chart: a mark on its edge.
    SetColor(cr, {0.70, 0.09, 0.17});
    // Marked after all the traces, so that no later line covers a mark. The tip points up, out of
    // the chart.
    for (const auto& trace : p.traces)
        for (const auto& [along, ms] : trace)
            if (ms > vMax) {
                const double x = m.X(along);
                cairo_move_to(cr, x, box.y + 1);
                cairo_line_to(cr, x - 5, box.y + 10);
                cairo_line_to(cr, x + 5, box.y + 10);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
    // The median of each bin over all loops: a dark step line with a white
    // casing, so that it reads above the traces.
    for (int pass = 0; pass < 2; ++pass) {
        bool open = false;
        for (std::size_t b = 0; b < p.path.bins.size(); ++b) {
            const double med = p.binMedianMs[b];
            if (!std::isfinite(med)) {
                // A bin without a median breaks the line, and the next one with a value starts a
                // new piece instead of being joined across the gap.
                open = false;
                continue;
            }
            const double y = m.Y(std::min(med, vMax));
            // Going on from the end of the bin before draws the upright part of the step where the
            // two bins meet.
            if (open)
                cairo_line_to(cr, m.X(p.path.bins[b].from), y);
            else
                cairo_move_to(cr, m.X(p.path.bins[b].from), y);
            cairo_line_to(cr, m.X(p.path.bins[b].to), y);
            open = true;
        }
        if (pass == 0) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            cairo_set_line_width(cr, 6.0);
        } else {
            SetColor(cr, kInk);
            cairo_set_line_width(cr, 3.0);
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    // The legend.
    const double lx = 1340;
    double ly = 180;
    Text(cr, lx, ly, "Median per " + std::string(p.path.segments ? "segment" : "bin"), 15, kInk,
         Align::Left, true);
    ly += 14;
    // Uses the same range and colour function as the shading, so the bar can be read against it.
    ColorBar(
        cr, {lx, ly, 24, 220}, range.first, range.second,
        [&](double v) { return SlowColor(Fraction(v, range)); },
        [](double v) { return fmt::format("{:.4g} ms", v); });
    ly += 260;
    cairo_move_to(cr, lx, ly - 5);
    cairo_line_to(cr, lx + 30, ly - 5);
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    Text(cr, lx + 40, ly, "median over all loops", 13, kInk);
    ly += 28;
    if (coloured) {
        // The rows start at 482 and are 22 apart, so with 12 loops the last one is at 724, well
        // above the line of text at the bottom.
        for (std::size_t t = 0; t < p.traces.size(); ++t, ly += 22) {
            cairo_move_to(cr, lx, ly - 5);
            cairo_line_to(cr, lx + 30, ly - 5);
            SetColor(cr, kLoopColors[t % 8], 0.9);
            cairo_set_line_width(cr, 2.0);
            cairo_stroke(cr);
            Text(cr, lx + 40, ly, fmt::format("loop {}", t + 1), 13, kInk);
        }
    } else {
        cairo_move_to(cr, lx, ly - 5);
        cairo_line_to(cr, lx + 30, ly - 5);
        SetColor(cr, kMuted, 0.6);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        Text(cr, lx + 40, ly, fmt::format("each of the {} loops", p.traces.size()), 13, kInk);
        ly += 22;
    }
    Text(cr, box.x, 860, SlowestLine(p), 15, kInk, Align::Left, true);
}

// The percentile curve on a scale that spreads the tail: u = -log10(1 - q).
void DrawPercentiles(cairo_t* cr, const ReportPictures& p, const Rect& box)
{
    // Must hold at least one time, as the last is read below; WriteReportPictures returns early
    // when there is none.
    const std::vector<double>& ms = p.sortedMs;
    const double n = static_cast<double>(ms.size());
    // The axis ends where one frame in n lies beyond: 1000 frames give 3, which is p99.9. Further
    // out the curve could show nothing but the longest frame. The limits keep between one and four
    // decades.
    const double uMax = std::clamp(std::log10(n), 1.0, 4.0);
    const double vMax = RoundUp(ms.back() * 1.05);
    const Mapping m{box, 0.0, uMax, 0.0, vMax};
    Panel(cr, box, "Percentiles", "frame time at each percentile, the tail spread out");
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, {box, 0.0, uMax, 0.0, vMax}, 1.0, NiceStep(vMax, 6));
    // Takes one sample for each unit of the box's width and undoes the scale: u = 1 is the 90th
    // percentile, u = 2 the 99th.
    for (int i = 0; i <= static_cast<int>(box.w); ++i) {
        const double u = uMax * i / box.w;
        const double q = 1.0 - std::pow(10.0, -u);
        const double v = NearestRank(ms, q);
        if (i == 0)
            cairo_move_to(cr, m.X(u), m.Y(v));
        else
            cairo_line_to(cr, m.X(u), m.Y(v));
    }
    SetColor(cr, {0.00, 0.45, 0.70});
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    const std::pair<double, const char*> marks[] = {
        {0.5, "median"}, {0.99, "p99"}, {0.999, "p99.9"}};
    for (const auto& [q, name] : marks) {
        const double u = -std::log10(1.0 - q);
        // Leaves out a percentile the axis does not reach: 500 frames end it at 2.7, so p99.9 at 3
        // gets no mark.
        if (u > uMax)
            continue;
        const double v = NearestRank(ms, q);
        // Without a fresh path, cairo would join the arc to any point left from before.
        cairo_new_path(cr);
        cairo_arc(cr, m.X(u), m.Y(v), 5.0, 0, 2 * M_PI);
        SetColor(cr, kInk);
        cairo_fill(cr);
        // In the right half the text goes to the left of its dot, so that the clip does not cut it
        // off.
        const bool left = m.X(u) > box.x + box.w / 2.0;
        Text(cr, m.X(u) + (left ? -8.0 : 8.0), m.Y(v) - 10, fmt::format("{} {:.2f} ms", name, v),
             12, kInk, left ? Align::Right : Align::Left, true, true);
    }
    cairo_restore(cr);
    // One label for each whole u from 0 to 4. The upper limit of uMax keeps the index inside this
    // list, so raising it needs more labels.
    const char* labels[] = {"0", "90", "99", "99.9", "99.99"};
    for (int k = 0; k <= static_cast<int>(uMax); ++k)
        Text(cr, m.X(k), box.y + box.h + 16, labels[k], 11, kMuted, Align::Center);
    // The median lies at log10(2), about 0.3, between the whole steps, and so is labelled
    // separately.
    Text(cr, m.X(std::log10(2.0)), box.y + box.h + 16, "50", 11, kMuted, Align::Center);
    for (double v : Ticks(0.0, vMax, NiceStep(vMax, 6)))
        Text(cr, box.x - 6, m.Y(v) + 4, TickText(v, NiceStep(vMax, 6), vMax), 11, kMuted,
             Align::Right);
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 36, "percentile of the frames", 13, kMuted,
         Align::Center, true);
    UpwardLabel(cr, box.x - 50, box.y + box.h / 2.0, "frame time (ms)");
}

void DrawHistogram(cairo_t* cr, const ReportPictures& p, const Rect& box)
{
    const std::vector<double>& ms = p.sortedMs;
    // Up to a little past p99.9; longer frames go into the last bar.
    const double cap = RoundUp(std::max(p.summary.p999Ms * 1.2, 1e-3));
    // Each bar covers a sixtieth of the cap: with a cap of 30 ms, half a millisecond, the last one
    // starting at 29.5.
    const int bars = 60;
    std::vector<double> count(bars, 0.0);
    // With a cap of 30 ms, a frame of 10 ms falls into bar 20, and one of 45 ms would give 90 and
    // is held at 59, the last bar.
    for (double v : ms)
        count[static_cast<std::size_t>(
            std::clamp(static_cast<int>(v / cap * bars), 0, bars - 1))] += 1.0;
    double most = 0.0;
    for (double& c : count) {
        // Turned into percent of all frames, so runs of different lengths can be compared.
        c = c / static_cast<double>(ms.size()) * 100.0;
        most = std::max(most, c);
    }
    const double vMax = RoundUp(std::max(most * 1.1, 1e-3));
    const Mapping m{box, 0.0, cap, 0.0, vMax};
    Panel(cr, box, "Histogram",
          fmt::format("share of the frames; the last bar holds all from {:.3g} ms",
                      cap * (bars - 1) / bars));
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, m, NiceStep(cap, 8), NiceStep(vMax, 6));
    for (int b = 0; b < bars; ++b) {
        const double x0 = m.X(cap * b / bars), x1 = m.X(cap * (b + 1) / bars);
        // Half a unit is left free on both sides, which keeps neighbouring bars apart.
        cairo_rectangle(cr, x0 + 0.5, m.Y(count[static_cast<std::size_t>(b)]), x1 - x0 - 1.0,
                        box.y + box.h - m.Y(count[static_cast<std::size_t>(b)]));
    }
    SetColor(cr, {0.00, 0.45, 0.70}, 0.8);
    cairo_fill(cr);
    const std::pair<double, const char*> lines[] = {{p.summary.medianMs, "median"},
                                                    {p.summary.p99Ms, "p99"}};
    for (const auto& [v, name] : lines) {
        cairo_move_to(cr, m.X(v), box.y);
        cairo_line_to(cr, m.X(v), box.y + box.h);
        SetColor(cr, kInk);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        Text(cr, m.X(v) + 6, box.y + 20, fmt::format("{} {:.2f} ms", name, v), 12, kInk,
             Align::Left, true, true);
    }
    cairo_restore(cr);
    GridLabels(cr, m, NiceStep(cap, 8), NiceStep(vMax, 6));
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 36, "frame time (ms)", 13, kMuted, Align::Center,
         true);
    UpwardLabel(cr, box.x - 50, box.y + box.h / 2.0, "frames (%)");
}

void DrawDistribution(cairo_t* cr, const ReportPictures& p)
{
    PageHeader(cr, "Frame times: " + p.title, p.subtitle);
    DrawPercentiles(cr, p, {110, 160, 660, 480});
    DrawHistogram(cr, p, {900, 160, 640, 480});
}

// Shares its name with a function of the flight picture; both are in unnamed namespaces, so they
// do not clash when linked.
void DrawTopView(cairo_t* cr, const ReportPictures& p)
{
    PageHeader(cr, "Where the flight is slow: " + p.title, p.subtitle);
    const auto range = MedianRange(p.binMedianMs);
    const Rect box{60, 130, 1100, 820};
    Panel(cr, box, "Top view",
          "x to the right, z up the page; the path coloured by the median frame time of each bin");
    DrawTopViewByBin(cr, box, p.path, [&](std::size_t b) {
        // Bins without a median are drawn in light grey, which keeps the path whole.
        return std::isfinite(p.binMedianMs[b]) ? SlowColor(Fraction(p.binMedianMs[b], range))
                                               : Rgb{0.85, 0.85, 0.85};
    });
    const double lx = 1220;
    Text(cr, lx, 150, "Median frame time", 16, kInk, Align::Left, true);
    Text(cr, lx, 170, std::string("per ") + (p.path.segments ? "segment" : "bin"), 13, kMuted);
    ColorBar(
        cr, {lx, 190, 26, 320}, range.first, range.second,
        [&](double v) { return SlowColor(Fraction(v, range)); },
        [](double v) { return fmt::format("{:.4g} ms", v); });
    double y = 570;
    Text(cr, lx, y, "Slowest", 16, kInk, Align::Left, true);
    for (std::size_t b : SlowestBins(p.binMedianMs, 5)) {
        y += 24;
        Text(cr, lx, y, fmt::format("{}: {:.2f} ms", BinLabel(p.path, b), p.binMedianMs[b]), 13,
             kInk);
    }
}

} // namespace

// Needs the set to be analysed already, as it reads the warm-up and the place of each frame from
// it. The summary and the bin medians are taken over from the report, not computed again. The
// frames of a run are taken in their stored order.
ReportPictures CollectReportPictures(const RunSet& set, const Report& report,
                                     const FlightPath& path)
{
    ReportPictures p;
    p.summary = report.summary;
    // Without a known path, the title is the shown name of the first run, or empty when there are
    // no runs.
    p.title = path.known ? path.name : (set.runs.empty() ? "" : set.runs.front().shown);
    std::size_t loops = 0;
    for (const RunFigures& r : report.runs)
        loops += r.loops;
    p.subtitle =
        fmt::format("{} run{}, {} loop{}, {} frames after the warm-up; median {:.2f} ms, "
                    "p99 {:.2f} ms",
                    set.runs.size(), set.runs.size() == 1 ? "" : "s", loops, loops == 1 ? "" : "s",
                    report.summary.frames, report.summary.medianMs, report.summary.p99Ms);
    // All runs are pooled, without their warm-up frames, so a longer run weighs more in the
    // distribution.
    for (const AnalysedRun& a : set.analysed) {
        const std::vector<double>& ms = a.data->columns.frameMs;
        p.sortedMs.insert(p.sortedMs.end(), ms.begin() + static_cast<std::ptrdiff_t>(a.warmup),
                          ms.end());
    }
    // DrawPercentiles relies on this order and takes the last time as the longest.
    std::sort(p.sortedMs.begin(), p.sortedMs.end());
    if (!path.known)
        return p;
    p.path = MakePathPicture(path);
    for (const BinReport& b : report.bins)
        p.binMedianMs.push_back(b.medianMs);
    // The stretch of path that shares one pixel column: a loop of 2800 units gives 2 units a
    // column.
    const double perColumn = path.bins.loopLength / kColumns;
    for (const AnalysedRun& a : set.analysed) {
        const std::vector<double>& ms = a.data->columns.frameMs;
        // Starting values that stand for nothing begun: a negative column makes the first flush do
        // nothing, and the loop number differs from that of a real loop, so the first placed frame
        // opens a trace.
        int loop = -2;
        long column = -1;
        std::size_t first = 0, low = 0, high = 0, last = 0;
        auto flush = [&]() {
            if (column < 0)
                return;
            // A column keeps at most four frames, among them its shortest and longest, so thinning
            // never hides a spike. Sorting the indices restores the order of the frames and brings
            // duplicates together: first 10, low 10, high 13, last 15 leaves 10, 13, 15.
            std::vector<std::size_t> keep = {first, low, high, last};
            std::sort(keep.begin(), keep.end());
            keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
            for (std::size_t i : keep)
                p.traces.back().emplace_back(a.place.along[i], ms[i]);
        };
        for (std::size_t i = 0; i < ms.size(); ++i) {
            // Frames without a bin have no place on the path and are passed over without closing
            // the column.
            if (a.place.bin[i] < 0)
                continue;
            const long c = static_cast<long>(a.place.along[i] / perColumn);
            if (a.place.loop[i] != loop || c != column) {
                // Must come before a new trace is added, because it writes to the last one in the
                // list, which still belongs to the old loop.
                flush();
                if (a.place.loop[i] != loop) {
                    p.traces.emplace_back();
                    loop = a.place.loop[i];
                }
                column = c;
                first = low = high = i;
            }
            last = i;
            if (ms[i] < ms[low])
                low = i;
            if (ms[i] > ms[high])
                high = i;
        }
        // The last column has no following frame to close it.
        flush();
    }
    p.placed = true;
    return p;
}

std::vector<std::string> WriteReportPictures(const std::string& folder,
                                             const std::vector<std::string>& inputs,
                                             const ReportPictures& pictures)
{
    // With no frames there is no longest time and no total to divide by, so nothing is written.
    if (pictures.sortedMs.empty())
        return {};
    auto with = [&](void (*draw)(cairo_t*, const ReportPictures&)) {
        // The jobs hold a reference to `pictures` and a copy of the function pointer. The
        // reference stays valid because the jobs are used up before this function returns.
        return [&pictures, draw](cairo_t* cr) { draw(cr, pictures); };
    };
    std::vector<PictureJob> jobs;
    // The two pages that need a path are added only when the frames were placed on one.
    if (pictures.placed)
        jobs.push_back({"frame_time_along_path", 1600, 900, with(DrawAlongPath)});
    jobs.push_back({"frame_time_distribution", 1600, 720, with(DrawDistribution)});
    if (pictures.placed)
        jobs.push_back({"frame_time_top_view", 1500, 1000, with(DrawTopView)});
    return WritePictures(folder, inputs, jobs);
}
