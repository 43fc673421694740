/*
 * The report's figures are first gathered into one ReportPictures value, and the page functions
 * then draw from that value alone. CollectReportPictures merges and sorts the frame times and, for
 * a known path, adds the bin medians and the thinned traces. ReportPictureJobs turns the page
 * functions into callbacks over that value, and WriteReportPictures passes these on for writing.
 * The callbacks keep a reference to the value, so it must outlive the jobs. On the pages that show
 * the path, one median range feeds both the colours and the colour bar, so the two agree.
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
// Up to this count each loop is coloured and named in the legend; beyond it all share one faint
// line style. Colours are picked modulo 8, so loops 9 to 12 repeat the first four.
constexpr std::size_t kMostLoopsInColour = 12;

// The range of the bins' medians, for the colour scale.
std::pair<double, double> MedianRange(const std::vector<double>& medians)
{
    // The bounds start inverted so that the first finite median replaces both, and lo > hi
    // afterwards means that there was none.
    double lo = 1e300, hi = -1e300;
    for (double m : medians)
        if (std::isfinite(m)) {
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
    if (lo > hi)
        return {0.0, 1.0};
    // Equal medians would give a range of zero width and a division by zero in Fraction. Widened
    // by 0.5 each way, a lone median of 8 ms gets the range 7.5 to 8.5 and sits at 0.5, the middle
    // of the scale.
    if (hi - lo < 1e-9)
        return {lo - 0.5, hi + 0.5};
    return {lo, hi};
}

// Linear position of v in the range: with 4 to 12 ms, a median of 6 ms gives 0.25. The width is
// not checked here, so the range has to come from MedianRange, which never returns an empty one. A
// NaN passes through, so callers test for it themselves.
double Fraction(double v, const std::pair<double, double>& range)
{
    return (v - range.first) / (range.second - range.first);
}

// The bins in order of their median, slowest first.
std::vector<std::size_t> SlowestBins(const std::vector<double>& medians, std::size_t count)
{
    std::vector<std::size_t> order;
    // Bins without a finite median are left out before sorting: a NaN would break the strict
    // ordering that std::sort requires of its comparison.
    for (std::size_t b = 0; b < medians.size(); ++b)
        if (std::isfinite(medians[b]))
            order.push_back(b);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return medians[a] > medians[b]; });
    if (order.size() > count)
        order.resize(count);
    return order;
}

// Empty when no bin has a finite median; otherwise up to three bins, with the prefix written only
// before the first.
std::string SlowestLine(const ReportPictures& p)
{
    std::string line;
    for (std::size_t b : SlowestBins(p.binMedianMs, 3))
        line += (line.empty() ? "slowest: " : ", ") +
                fmt::format("{} ({:.2f} ms median)", BinLabel(p.path, b), p.binMedianMs[b]);
    return line;
}

// Each bin's column tinted by its median on the colour scale.
void TintByMedian(cairo_t* cr, const Rect& box, const ReportPictures& p, double vMax,
                  const std::pair<double, double>& range)
{
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    // The floor of 1e-9 keeps the horizontal scale from having zero width when the loop has no
    // length.
    const Mapping shadeMap{box, 0.0, std::max(p.path.loopLength, 1e-9), 0.0, vMax};
    // A bin without a finite median gets alpha 0, so the colour computed from its NaN does not
    // matter.
    ShadeBins(cr, shadeMap, p.path, [&](std::size_t b, double* alpha) {
        *alpha = std::isfinite(p.binMedianMs[b]) ? 0.45 : 0.0;
        return SlowColor(Fraction(p.binMedianMs[b], range));
    });
    cairo_restore(cr);
}

// Every loop's trace, in its own colour while there are few, and a mark on
// the top edge above each frame beyond the chart.
void DrawTraces(cairo_t* cr, const Mapping& m, const ReportPictures& p, bool coloured)
{
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t t = 0; t < p.traces.size(); ++t) {
        const auto& trace = p.traces[t];
        for (std::size_t i = 0; i < trace.size(); ++i) {
            // Frames above the chart are drawn flat along its top edge; the second pass below
            // marks them, so that a cut-off peak can be told from a real value at the top.
            const double y = m.Y(std::min(trace[i].second, m.v1));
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
        // Stroking once per trace also clears the path for the next one. A trace that crosses
        // itself does not get darker there, while different loops add up where they overlap.
        cairo_stroke(cr);
    }
    // The marks are drawn after all the traces, so no line covers them. The traces are thinned,
    // but the largest frame of each column is kept, so a column with a frame beyond the chart
    // always has at least one mark.
    SetColor(cr, {0.70, 0.09, 0.17});
    for (const auto& trace : p.traces)
        for (const auto& [along, ms] : trace)
            if (ms > m.v1) {
                const double x = m.X(along);
                cairo_move_to(cr, x, m.box.y + 1);
                cairo_line_to(cr, x - 5, m.box.y + 10);
                cairo_line_to(cr, x + 5, m.box.y + 10);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
}

void DrawAlongLegend(cairo_t* cr, const ReportPictures& p, const std::pair<double, double>& range,
                     bool coloured)
{
    const double lx = 1340;
    double ly = 180;
    Text(cr, lx, ly, "Median per " + std::string(p.path.segments ? "segment" : "bin"), 15, kInk,
         Align::Left, true);
    ly += 14;
    ColorBar(
        cr, {lx, ly, 24, 220}, range.first, range.second,
        [&](double v) { return SlowColor(Fraction(v, range)); },
        [](double v) { return fmt::format("{:.4g} ms", v); });
    ly += 260;
    auto swatch = [&](const Rgb& colour, double alpha, double width, const std::string& label) {
        cairo_move_to(cr, lx, ly - 5);
        cairo_line_to(cr, lx + 30, ly - 5);
        SetColor(cr, colour, alpha);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
        Text(cr, lx + 40, ly, label, 13, kInk);
    };
    swatch(kInk, 1.0, 3.0, "median over all loops");
    ly += 28;
    // With many loops one line stands for all of them, since a row per loop would run off the
    // page.
    if (!coloured) {
        swatch(kMuted, 0.6, 1.0, fmt::format("each of the {} loops", p.traces.size()));
        return;
    }
    // The rows start at y = 482 and are 22 apart, so the twelfth and last one is at 724, well
    // inside the page height of 900. Raising kMostLoopsInColour lengthens this list.
    for (std::size_t t = 0; t < p.traces.size(); ++t, ly += 22)
        swatch(kLoopColors[t % 8], 0.9, 2.0, fmt::format("loop {}", t + 1));
}

void DrawAlongPath(cairo_t* cr, const ReportPictures& p)
{
    PageHeader(cr, "Frame time along the path: " + p.title, p.subtitle);
    const Rect box{110, 160, 1180, 600};
    const auto range = MedianRange(p.binMedianMs);
    // The scale follows p99.9 and the slowest bin, not the longest frame, so one hitch cannot
    // flatten the rest. With a p99.9 of 20 ms (23 after the margin) and a highest median of 18 ms
    // (25.2), the median decides. Both margins leave room above the lines, and 1e-3 keeps the
    // height above zero when all times are 0.
    double top = p.summary.p999Ms * 1.15;
    for (double m : p.binMedianMs)
        if (std::isfinite(m))
            top = std::max(top, m * 1.4);
    const double vMax = RoundUp(std::max(top, 1e-3));

    Panel(cr, box, "", "");
    // The order of the calls is the order of the layers: the tint has to come before the frame,
    // the traces and the median line, or it would wash over them.
    TintByMedian(cr, box, p, vMax, range);
    const Mapping m = DrawAlongFrame(cr, box, p.path, vMax, "frame time (ms)");
    // Decided once and given to both the traces and the legend, so that the legend describes what
    // was drawn.
    const bool coloured = p.traces.size() <= kMostLoopsInColour;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    DrawTraces(cr, m, p, coloured);
    // The median of each bin over all loops, dark above the traces.
    BinSteps(cr, m, p.path.bins, p.binMedianMs, 3.0, kInk);
    cairo_restore(cr);
    DrawAlongLegend(cr, p, range, coloured);
    Text(cr, box.x, 860, SlowestLine(p), 15, kInk, Align::Left, true);
}

// The percentiles a picture marks, with the frames each needs: below that
// count the nearest rank of p99 (p99.9) is the longest frame itself.
struct MarkedPercentile {
    const char* name;
    double q;
    double ms;
};
std::vector<MarkedPercentile> MarkedPercentiles(const FrameSummary& s)
{
    std::vector<MarkedPercentile> marks{{"median", 0.5, s.medianMs}};
    // With 100 frames the nearest rank of 0.99 is 99, one below the longest; with 99 frames it is
    // 98.01 rounded up, again 99, which is the longest.
    if (s.frames >= 100)
        marks.push_back({"p99", 0.99, s.p99Ms});
    if (s.frames >= 1000)
        marks.push_back({"p99.9", 0.999, s.p999Ms});
    return marks;
}

// The label of the percentile axis at u = k: "0", "90", "99", "99.9", ...
std::string PercentileAxisText(int k)
{
    if (k == 0)
        return "0";
    // For k = 1, 2 and 3 this gives 100 - 10 = 90, 100 - 1 = 99 and 100 - 0.1 = 99.9. Each step
    // past 2 needs one more decimal, and the lower bound of 0 is there because fmt rejects a
    // negative precision.
    return fmt::format("{:.{}f}", 100.0 - std::pow(10.0, 2 - k), std::max(0, k - 2));
}

// A dot on the curve with its label, noted under the label's name.
void PercentileDot(cairo_t* cr, const Mapping& m, double u, double v, const std::string& label,
                   const std::string& noted)
{
    // Without a new path, cairo_arc would draw a line from the current point of an earlier path to
    // the start of the dot.
    cairo_new_path(cr);
    cairo_arc(cr, m.X(u), m.Y(v), 5.0, 0, 2 * M_PI);
    SetColor(cr, kInk);
    cairo_fill(cr);
    NoteMark(cr, noted, m.X(u), m.Y(v), kInk);
    // Labels in the right half run to the left of their dot, which keeps those near the right edge
    // from leaving the box.
    const bool left = m.X(u) > m.box.x + m.box.w / 2.0;
    Text(cr, m.X(u) + (left ? -8.0 : 8.0), m.Y(v) - 10, label, 12, kInk,
         left ? Align::Right : Align::Left, true, true);
}

// The percentile curve on a scale that spreads the tail: u = -log10(1 - q).
// Frame k of n (by nearest rank) holds q from (k - 1) / n to k / n, so the
// longest holds u beyond log10(n); the axis runs to log10(2n), where the
// curve reaches it.
void DrawPercentiles(cairo_t* cr, const ReportPictures& p, const Rect& box)
{
    const std::vector<double>& ms = p.sortedMs;
    const double n = static_cast<double>(ms.size());
    // For 1000 frames the axis ends at log10(2000), about 3.3, a little past the 99.9 label. The
    // minimum of 1 keeps the 90 label on the axis for fewer than 5 frames.
    const double uMax = std::max(1.0, std::log10(2.0 * n));
    // Needs at least one frame, and ascending order so that back() is the longest.
    // ReportPictureJobs makes no job without frames, and CollectReportPictures sorts them.
    const double vMax = RoundUp(ms.back() * 1.05);
    const Mapping m{box, 0.0, uMax, 0.0, vMax};
    Panel(cr, box, "Percentiles",
          p.summary.frames >= 1000
              ? "frame time at each percentile, the tail spread out"
              : fmt::format("the tail spread out; p99.9 needs 1000 frames, {} here",
                            p.summary.frames));
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, m, 1.0, NiceStep(vMax, 6));
    double lastV = 0.0;
    // One sample per unit of the box's width, with u turned back into q = 1 - 10^-u. At the right
    // end of a log10(2n) axis q is 1 - 1/(2n), whose nearest rank is n - 0.5 rounded up, so the
    // curve ends on the longest frame.
    for (int i = 0; i <= static_cast<int>(box.w); ++i) {
        const double u = uMax * i / box.w;
        lastV = NearestRank(ms, 1.0 - std::pow(10.0, -u));
        if (i == 0)
            cairo_move_to(cr, m.X(u), m.Y(lastV));
        else
            cairo_line_to(cr, m.X(u), m.Y(lastV));
    }
    SetColor(cr, {0.00, 0.45, 0.70});
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    NoteMark(cr, "curve end", m.X(uMax), m.Y(lastV), {0.00, 0.45, 0.70});
    // The same transform as the axis: the median lands at u = 0.30, p99 at 2 and p99.9 at 3.
    for (const MarkedPercentile& mark : MarkedPercentiles(p.summary))
        PercentileDot(cr, m, -std::log10(1.0 - mark.q), mark.ms,
                      fmt::format("{} {:.2f} ms", mark.name, mark.ms), mark.name);
    cairo_restore(cr);
    // Drawn after the clip is lifted, because this dot is centred on the right edge of the box and
    // would lose half of itself.
    PercentileDot(cr, m, uMax, ms.back(), fmt::format("longest {:.2f} ms", ms.back()), "longest");
    auto percentileLabel = [&](double u, const std::string& label) {
        Text(cr, m.X(u), box.y + box.h + 16, label, 11, kMuted, Align::Center);
        NoteMark(cr, "tick q " + label, m.X(u), box.y + box.h, kMuted);
    };
    // The small addition keeps the last label when rounding leaves uMax just under a whole number,
    // as could happen with 50 frames, where log10(100) should be 2.
    for (int k = 0; k <= static_cast<int>(uMax + 1e-9); ++k)
        percentileLabel(k, PercentileAxisText(k));
    // The median is not at a whole step of the axis, so it gets its own label at u = 0.30.
    percentileLabel(std::log10(2.0), "50");
    // The step must match the one given to Grid above, or the labels would not sit on the grid
    // lines.
    const double stepV = NiceStep(vMax, 6);
    for (double v : Ticks(0.0, vMax, stepV)) {
        const std::string label = TickText(v, stepV, vMax);
        Text(cr, box.x - 6, m.Y(v) + 4, label, 11, kMuted, Align::Right);
        NoteMark(cr, "tick v " + label, box.x, m.Y(v), kMuted);
    }
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 36, "percentile of the frames", 13, kMuted,
         Align::Center, true);
    UpwardLabel(cr, box.x - 50, box.y + box.h / 2.0, "frame time (ms)");
}

void DrawHistogram(cairo_t* cr, const ReportPictures& p, const Rect& box)
{
    const std::vector<double>& ms = p.sortedMs;
    // Up to a little past p99.9; longer frames go into the last bar.
    const double cap = RoundUp(std::max(p.summary.p999Ms * 1.2, 1e-3));
    const int bars = 60;
    // Each frame goes to bar v / cap * 60, rounded down. With a cap of 30 ms a bar is 0.5 ms wide:
    // 8.3 ms goes to bar 16, while 30 ms and 45 ms would give 60 and 90 and are clamped to 59, the
    // last bar.
    std::vector<double> count(bars, 0.0);
    for (double v : ms)
        count[static_cast<std::size_t>(
            std::clamp(static_cast<int>(v / cap * bars), 0, bars - 1))] += 1.0;
    double most = 0.0;
    for (double& c : count) {
        // Counts become percentages of all frames, so the bars add up to 100 and runs of different
        // length can be compared.
        c = c / static_cast<double>(ms.size()) * 100.0;
        most = std::max(most, c);
    }
    const double vMax = RoundUp(std::max(most * 1.1, 1e-3));
    const Mapping m{box, 0.0, cap, 0.0, vMax};
    // The subtitle names the lower edge of the last bar, 29.5 ms for a cap of 30, because that bar
    // also holds everything longer.
    Panel(cr, box, "Histogram",
          fmt::format("share of the frames; the last bar holds all from {:.3g} ms",
                      cap * (bars - 1) / bars));
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, m, NiceStep(cap, 8), NiceStep(vMax, 6));
    for (int b = 0; b < bars; ++b) {
        const double x0 = m.X(cap * b / bars), x1 = m.X(cap * (b + 1) / bars);
        // Half a unit is taken off each side to leave a gap of one between bars. The y axis of the
        // page points down, so a bar starts at its top and its height is measured to the bottom of
        // the box.
        cairo_rectangle(cr, x0 + 0.5, m.Y(count[static_cast<std::size_t>(b)]), x1 - x0 - 1.0,
                        box.y + box.h - m.Y(count[static_cast<std::size_t>(b)]));
    }
    SetColor(cr, {0.00, 0.45, 0.70}, 0.8);
    cairo_fill(cr);
    // The marked percentiles as lines, their labels a row apart.
    double labelY = box.y + 20;
    for (const MarkedPercentile& mark : MarkedPercentiles(p.summary)) {
        cairo_move_to(cr, m.X(mark.ms), box.y);
        cairo_line_to(cr, m.X(mark.ms), box.y + box.h);
        SetColor(cr, kInk);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        NoteMark(cr, std::string(mark.name) + " line", m.X(mark.ms), box.y + box.h, kInk);
        Text(cr, m.X(mark.ms) + 6, labelY, fmt::format("{} {:.2f} ms", mark.name, mark.ms), 12,
             kInk, Align::Left, true, true);
        labelY += 18;
    }
    cairo_restore(cr);
    // The labels lie outside the box, so they have to wait until the clip is lifted; the steps
    // repeat those of the grid.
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

void DrawTopView(cairo_t* cr, const ReportPictures& p)
{
    PageHeader(cr, "Where the flight is slow: " + p.title, p.subtitle);
    const auto range = MedianRange(p.binMedianMs);
    const Rect box{60, 130, 1100, 820};
    Panel(cr, box, "Top view",
          "x to the right, z up the page; the path coloured by the median frame time of each bin");
    // Bins without a finite median are drawn light grey, so the path stays unbroken and they are
    // not taken for fast ones.
    DrawTopViewByBin(cr, box, p.path, [&](std::size_t b) {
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

// One trace for each loop of the run, thinned to the first, smallest,
// largest and last frame of each column `perColumn` long.
void AddTraces(const AnalysedRun& a, double perColumn,
               std::vector<std::vector<std::pair<double, double>>>& traces)
{
    const std::vector<double>& ms = a.data->columns.frameMs;
    // The start value must differ from the loop of the first placed frame, so that a trace is
    // opened before anything is added to one. Both values are local, so each run starts traces of
    // its own.
    int loop = -2;
    long column = -1;
    std::size_t first = 0, low = 0, high = 0, last = 0;
    // Writes the open column, if there is one, to the newest trace. The four picks are sorted back
    // into frame order and repeats dropped: first 10, smallest 12, largest 10 and last 14 become
    // 10, 12, 14. Keeping the extremes means that thinning never hides a spike.
    auto flush = [&]() {
        if (column < 0)
            return;
        std::vector<std::size_t> keep = {first, low, high, last};
        std::sort(keep.begin(), keep.end());
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        for (std::size_t i : keep)
            traces.back().emplace_back(a.place.along[i], ms[i]);
    };
    for (std::size_t i = 0; i < ms.size(); ++i) {
        // Frames without a bin are skipped without closing the trace, so the line runs straight
        // across such a gap.
        if (a.place.bin[i] < 0)
            continue;
        // With a column 0.5 long, a frame at 12.3 falls into column 24. The loop is compared as
        // well, since the next loop can begin in the same column number.
        const long c = static_cast<long>(a.place.along[i] / perColumn);
        if (a.place.loop[i] != loop || c != column) {
            // The flush must come before a new trace is opened, or the last column of the old loop
            // would end up in the new one.
            flush();
            if (a.place.loop[i] != loop) {
                traces.emplace_back();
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
    // No later frame closes the last column, so it is written here.
    flush();
}

} // namespace

ReportPictures CollectReportPictures(const RunSet& set, const Report& report,
                                     const FlightPath& path)
{
    ReportPictures p;
    p.summary = report.summary;
    p.title = path.known ? path.name : (set.runs.empty() ? "" : set.runs.front().shown);
    std::size_t loops = 0;
    for (const RunFigures& r : report.runs)
        loops += r.loops;
    p.subtitle =
        fmt::format("{} run{}, {} loop{}, {} frames after the warm-up; median {:.2f} ms, "
                    "p99 {:.2f} ms",
                    set.runs.size(), set.runs.size() == 1 ? "" : "s", loops, loops == 1 ? "" : "s",
                    report.summary.frames, report.summary.medianMs, report.summary.p99Ms);
    // All runs are pooled without their warm-up frames, so each frame weighs the same and a longer
    // run counts for more. A run's warm-up must not exceed its frame count, or the range would be
    // invalid.
    for (const AnalysedRun& a : set.analysed) {
        const std::vector<double>& ms = a.data->columns.frameMs;
        p.sortedMs.insert(p.sortedMs.end(), ms.begin() + static_cast<std::ptrdiff_t>(a.warmup),
                          ms.end());
    }
    std::sort(p.sortedMs.begin(), p.sortedMs.end());
    // Without a known path the bins and traces stay empty and `placed` stays false, which keeps
    // the two path pages from being made.
    if (!path.known)
        return p;
    p.path = MakePathPicture(path);
    // Pushed in the report's bin order, since the drawing code uses the index in this list as the
    // bin's number on the path.
    for (const BinReport& b : report.bins)
        p.binMedianMs.push_back(b.medianMs);
    for (const AnalysedRun& a : set.analysed)
        AddTraces(a, path.bins.loopLength / kColumns, p.traces);
    p.placed = true;
    return p;
}

std::vector<PictureJob> ReportPictureJobs(const ReportPictures& pictures)
{
    // The distribution page reads the longest frame and divides by the frame count, so it must not
    // be drawn without frames.
    if (pictures.sortedMs.empty())
        return {};
    // The page function is captured by value and the pictures by reference: the jobs can be
    // returned and run later, but only while `pictures` still exists.
    auto with = [&](void (*draw)(cairo_t*, const ReportPictures&)) {
        return [&pictures, draw](cairo_t* cr) { draw(cr, pictures); };
    };
    std::vector<PictureJob> jobs;
    if (pictures.placed)
        jobs.push_back({"frame_time_along_path", 1600, 900, with(DrawAlongPath)});
    jobs.push_back({"frame_time_distribution", 1600, 720, with(DrawDistribution)});
    if (pictures.placed)
        jobs.push_back({"frame_time_top_view", 1500, 1000, with(DrawTopView)});
    return jobs;
}

std::vector<std::string> WriteReportPictures(const std::string& folder,
                                             const std::vector<std::string>& inputs,
                                             const ReportPictures& pictures)
{
    return WritePictures(folder, inputs, ReportPictureJobs(pictures));
}
