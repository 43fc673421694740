/*
 * Draws three pictures that set a BASE and a NEW group of runs side by side: frame time along the
 * path, the path from above coloured by change, and loop medians over time. CollectComparePictures
 * gathers the data into one ComparePictures, and ComparePictureJobs hands out closures that draw
 * from it by reference, so that struct has to outlive the jobs. The drawing functions use fixed
 * page coordinates that fit the page sizes given with the jobs. Bins are matched by index: the
 * path's bins, the comparison's bins and the per-bin loop lists must describe the same division of
 * the path.
 */
#include "draw/compare_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "analysis/descriptive.h"
#include "analysis/figure_text.h"
#include "draw/picture_file.h"
#include "tool_error.h"

namespace {

constexpr Rgb kBase{0.00, 0.45, 0.70};
constexpr Rgb kNew{0.84, 0.37, 0.00};
constexpr Rgb kSlower{0.84, 0.15, 0.16};
constexpr Rgb kFaster{0.10, 0.55, 0.30};

Rgb VerdictColor(Verdict v)
{
    // Unknown leaves the switch and takes the grey return below, which also gives a value outside
    // the enumerators a result.
    switch (v) {
    case Verdict::Slower:
        return kSlower;
    case Verdict::Faster:
        return kFaster;
    case Verdict::Same:
        return kMuted;
    case Verdict::Unknown:
        break;
    }
    return {0.60, 0.62, 0.66};
}

bool Decided(Verdict v)
{
    // Same counts as not decided here, although TopViewColor mutes Unknown alone; a Same bin
    // therefore keeps its full colour in the top view but gets no label and no shading.
    return v == Verdict::Slower || v == Verdict::Faster;
}

// A colour faded most of the way to a light grey.
Rgb Muted(const Rgb& c)
{
    const Rgb grey{0.86, 0.86, 0.87};
    // Keeps 30 % of the distance from the grey: a red of 0.70 becomes 0.86 + (0.70 - 0.86) * 0.3 =
    // 0.812.
    const double keep = 0.3;
    return {grey.r + (c.r - grey.r) * keep, grey.g + (c.g - grey.g) * keep,
            grey.b + (c.b - grey.b) * keep};
}

// The largest change shown on the colour scale, in percent: at least three
// thresholds, enough for every bin's change.
double ChangeRange(const Comparison& c)
{
    // The threshold is a fraction, so a factor of 300 is three thresholds in percent: 0.02 gives
    // at least 6.
    double range = c.rule.threshold * 300.0;
    // A ratio of 1.2 asks for 0.2 * 125 = 25, its 20 % change and a quarter more as headroom. An
    // infinite ratio would make the whole scale infinite, so it is passed over. The intervals are
    // not counted, which is why Whisker has to cope with ends beyond the range.
    for (const BinComparison& b : c.bins)
        if (std::isfinite(b.ratio))
            range = std::max(range, std::fabs(b.ratio - 1.0) * 125.0);
    return RoundUp(range);
}

// A bin's change: a disc in its verdict's colour, hollow while unknown.
void Marker(cairo_t* cr, double x, double y, Verdict v)
{
    // If a current point were left over, cairo_arc would first draw a line from it to the start of
    // the circle.
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 5.0, 0, 2 * M_PI);
    if (v == Verdict::Unknown) {
        // The white fill covers the whisker behind a hollow disc, and keeping the path lets the
        // stroke outline the same circle.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        SetColor(cr, VerdictColor(v));
        cairo_set_line_width(cr, 2.0);
        cairo_stroke(cr);
        return;
    }
    SetColor(cr, VerdictColor(v));
    cairo_fill(cr);
}

void Dots(cairo_t* cr, const Mapping& m, const ComparePictures& p, bool fresh, const Rgb& c)
{
    // CollectComparePictures sizes both lists to the number of bins in the path, which makes b a
    // valid index into path.bins.
    const auto& perBin = fresh ? p.newLoops : p.baseLoops;
    for (std::size_t b = 0; b < perBin.size(); ++b) {
        const PathBin& bin = p.path.bins[b];
        const double width = m.X(bin.to) - m.X(bin.from);
        const std::size_t n = perBin[b].size();
        for (std::size_t k = 0; k < n; ++k) {
            // Spread across the left (BASE) or right (NEW) half of the bin.
            const double share = (static_cast<double>(k) + 0.5) / static_cast<double>(n);
            // With four loops, k = 0 has a share of 0.125 and lands at 0.15 of the bin's width for
            // BASE and 0.55 for NEW. A single loop lands at 0.3 or 0.7, so the two sides do not
            // cover each other.
            const double x =
                m.X(bin.from) + width * (fresh ? 0.5 + 0.4 * share : 0.1 + 0.4 * share);
            cairo_new_path(cr);
            cairo_arc(cr, x, m.Y(perBin[b][k]), 2.6, 0, 2 * M_PI);
            SetColor(cr, c, 0.55);
            cairo_fill(cr);
        }
    }
}

// The upper panel: each loop's median per bin as a dot, the BASE and NEW
// medians as steps, the bins that differ shaded.
void DrawLoopsPanel(cairo_t* cr, const ComparePictures& p, const Rect& box)
{
    const Comparison& c = p.comparison;
    double top = 0.0;
    for (const auto* side : {&p.baseLoops, &p.newLoops})
        for (const auto& bin : *side)
            for (double v : bin)
                top = std::max(top, v);
    // Leaves 15 % of room above the slowest dot, so 20 ms asks for 23 before rounding. The floor
    // of 1e-3 gives the axis a height even when there are no loops.
    const double vMax = RoundUp(std::max(top * 1.15, 1e-3));
    Panel(cr, box, "", "");
    // The shading has to lie beneath the grid and the knot lines, but DrawAlongFrame returns its
    // mapping only after drawing those, so an equal mapping is built here first. The two agree for
    // loop lengths from 1e-9 up.
    const Mapping shade{box, 0.0, std::max(p.path.loopLength, 1e-9), 0.0, vMax};
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    // An alpha of 0 makes ShadeBins skip the bin, whatever colour is returned with it.
    ShadeBins(cr, shade, p.path, [&](std::size_t b, double* alpha) {
        *alpha = Decided(c.bins[b].verdict) ? 0.18 : 0.0;
        return VerdictColor(c.bins[b].verdict);
    });
    cairo_restore(cr);
    const Mapping m = DrawAlongFrame(cr, box, p.path, vMax, "frame time (ms)");
    std::vector<double> baseMs, newMs;
    // A bin without a finite value still gets its entry, since BinSteps pairs values with bins by
    // index and breaks the line there.
    for (const BinComparison& b : c.bins) {
        baseMs.push_back(b.baseMs);
        newMs.push_back(b.newMs);
    }
    // DrawAlongFrame has already dropped its own clip in order to draw the marks outside the
    // panel, so the dots and steps need a new one.
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Dots(cr, m, p, false, kBase);
    Dots(cr, m, p, true, kNew);
    // BASE wide and NEW narrow on top of it, so that both show where they
    // agree.
    BinSteps(cr, m, p.path.bins, baseMs, 5.5, kBase);
    BinSteps(cr, m, p.path.bins, newMs, 2.5, kNew);
    cairo_restore(cr);
}

// A bin's interval as a whisker from lo to hi (in percent), cut at the
// axis' ends with an arrow where it goes on beyond them.
void Whisker(cairo_t* cr, const Mapping& cm, double x, double lo, double hi, const Rgb& colour)
{
    // DrawChangePanel's mapping runs from -range to range, so its upper end gives both limits.
    // With a range of 10, an interval from 4 to 14 is drawn from 4 to 10 and gets an arrow at the
    // top.
    const double range = cm.v1;
    cairo_move_to(cr, x, cm.Y(std::max(lo, -range)));
    cairo_line_to(cr, x, cm.Y(std::min(hi, range)));
    SetColor(cr, colour);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    const double size = 8.0;
    if (hi > range) {
        // Page y grows downward, so adding the size moves the arrow back into the panel; the
        // caller clips there, and what passes the edge is lost. The fill reuses the colour set for
        // the line.
        Arrowhead(cr, x, cm.Y(range) + size, 0.0, -1.0, size);
        cairo_fill(cr);
        NoteMark(cr, "whisker arrow up", x, cm.Y(range), colour);
    }
    // Tested apart from the upper end, because a wide interval can pass both and then gets two
    // arrows.
    if (lo < -range) {
        Arrowhead(cr, x, cm.Y(-range) - size, 0.0, 1.0, size);
        cairo_fill(cr);
        NoteMark(cr, "whisker arrow down", x, cm.Y(-range), colour);
    }
}

// The lower panel: the change per bin with its interval, against the
// threshold band.
void DrawChangePanel(cairo_t* cr, const ComparePictures& p, const Rect& box)
{
    const Comparison& c = p.comparison;
    const double range = ChangeRange(c);
    Panel(cr, box, "Change of NEW against BASE",
          fmt::format("per {}, with its 95 % interval; the band is +-{:g} %",
                      p.path.segments ? "segment" : "bin", c.rule.threshold * 100.0));
    // The axis is symmetric, so that no change lies in the middle and Whisker can read both limits
    // from v1. The floor on the length keeps the mapping's width above zero.
    const Mapping cm{box, 0.0, std::max(p.path.loopLength, 1e-9), -range, range};
    const double band = c.rule.threshold * 100.0;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, cm, NiceStep(p.path.loopLength, 12), NiceStep(2 * range, 4));
    // Y(band) is the upper edge, as page y grows downward, so the difference is a positive height.
    cairo_rectangle(cr, box.x, cm.Y(band), box.w, cm.Y(-band) - cm.Y(band));
    SetColor(cr, kMuted, 0.18);
    cairo_fill(cr);
    cairo_move_to(cr, box.x, cm.Y(0.0));
    cairo_line_to(cr, box.x + box.w, cm.Y(0.0));
    SetColor(cr, kInk, 0.6);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    for (const BinComparison& b : c.bins) {
        // Without a finite ratio there is no place on the axis, so the bin gets neither whisker
        // nor marker and stays empty.
        if (!std::isfinite(b.ratio))
            continue;
        const double x = cm.X((b.from + b.to) / 2.0);
        // A ratio may come without a usable interval, and then the marker stands alone. The
        // whisker is drawn first so that the marker lies on top. Both turn ratios into percent the
        // same way: 0.95 becomes -5.
        if (std::isfinite(b.ci.lo) && std::isfinite(b.ci.hi))
            Whisker(cr, cm, x, (b.ci.lo - 1.0) * 100.0, (b.ci.hi - 1.0) * 100.0,
                    VerdictColor(b.verdict));
        Marker(cr, x, cm.Y(std::clamp((b.ratio - 1.0) * 100.0, -range, range)), b.verdict);
    }
    cairo_restore(cr);
    // The same step as the grid's, so that the labels meet its lines. They stand left of the panel
    // and can only be drawn once the clip is gone.
    const double step = NiceStep(2 * range, 4);
    for (double v : Ticks(-range, range, step)) {
        const std::string label = TickText(v, step, range);
        Text(cr, box.x - 6, cm.Y(v) + 4, (v > 0 ? "+" : "") + label + " %", 11, kMuted,
             Align::Right);
        NoteMark(cr, "tick v " + label, box.x, cm.Y(v), kMuted);
    }
}

void DrawAlongLegend(cairo_t* cr)
{
    const double lx = 1340;
    // The baseline of the next entry. The lambdas below capture it by reference, draw a little
    // above it and move it down, so the order of the calls is the order on the page.
    double ly = 180;
    auto swatchLine = [&](const Rgb& colour, const std::string& label) {
        cairo_move_to(cr, lx, ly - 5);
        cairo_line_to(cr, lx + 30, ly - 5);
        SetColor(cr, colour);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
        Text(cr, lx + 40, ly, label, 13, kInk);
        ly += 24;
    };
    // Draws with Marker itself, so a change to the chart's markers shows in the legend too.
    auto swatchMarker = [&](Verdict v) {
        Marker(cr, lx + 15, ly - 5, v);
        Text(cr, lx + 40, ly, VerdictName(v), 13, kInk);
        ly += 24;
    };
    auto swatchDot = [&](const Rgb& colour, const std::string& label) {
        cairo_new_path(cr);
        cairo_arc(cr, lx + 15, ly - 5, 3.0, 0, 2 * M_PI);
        SetColor(cr, colour, 0.7);
        cairo_fill(cr);
        Text(cr, lx + 40, ly, label, 13, kInk);
        ly += 24;
    };
    auto swatchBox = [&](const Rgb& colour, const std::string& label) {
        cairo_rectangle(cr, lx, ly - 14, 30, 14);
        SetColor(cr, colour, 0.3);
        cairo_fill(cr);
        Text(cr, lx + 40, ly, label, 13, kInk);
        ly += 24;
    };
    Text(cr, lx, ly, "Legend", 15, kInk, Align::Left, true);
    ly += 28;
    swatchLine(kBase, "BASE median");
    swatchLine(kNew, "NEW median");
    swatchDot(kBase, "a BASE loop");
    swatchDot(kNew, "a NEW loop");
    swatchBox(kSlower, "slower");
    swatchBox(kFaster, "faster");
    ly += 10;
    Text(cr, lx, ly, "Change markers", 15, kInk, Align::Left, true);
    ly += 26;
    for (Verdict v : {Verdict::Slower, Verdict::Faster, Verdict::Same, Verdict::Unknown})
        swatchMarker(v);
}

void DrawAlong(cairo_t* cr, const ComparePictures& p)
{
    PageHeader(cr, "BASE against NEW along the path: " + p.title, p.subtitle);
    // Both panels share their x and width, so that a bin stands in the same column in each. They
    // end at 1290, left of the legend at 1340, and the gap of 80 between them holds the caption
    // that DrawAlongFrame puts 36 below the upper one.
    DrawLoopsPanel(cr, p, {110, 160, 1180, 440});
    DrawChangePanel(cr, p, {110, 680, 1180, 200});
    DrawAlongLegend(cr);
}

// A bin's colour on the top view: the change, muted while the verdict is
// unknown, so that only what was decided stands out.
Rgb TopViewColor(const BinComparison& b, double range)
{
    // A bin without a finite ratio has no place on the scale and gets a plain grey. Otherwise a
    // ratio of 1.05 with a range of 10 gives 0.5, halfway from no change to the end of the scale.
    if (!std::isfinite(b.ratio))
        return {0.8, 0.8, 0.8};
    const Rgb c = ChangeColor((b.ratio - 1.0) * 100.0 / range);
    return b.verdict == Verdict::Unknown ? Muted(c) : c;
}

void DrawTop(cairo_t* cr, const ComparePictures& p)
{
    PageHeader(cr, "Where NEW differs from BASE: " + p.title, p.subtitle);
    const Comparison& c = p.comparison;
    // Computed as for the change panel, so the end of the colour scale here and the edge of that
    // panel stand for the same change.
    const double range = ChangeRange(c);
    const Rect box{60, 130, 1100, 820};
    Panel(cr, box, "Top view",
          "the path coloured by the change of NEW against BASE in each bin, muted while "
          "undecided");
    DrawTopViewByBin(
        cr, box, p.path, [&](std::size_t b) { return TopViewColor(c.bins[b], range); },
        [&](std::size_t b) {
            // LabelBins passes over a bin whose text is empty.
            return Decided(c.bins[b].verdict) ? ChangeText(c.bins[b].ratio) : std::string();
        });
    const double lx = 1220;
    Text(cr, lx, 150, "Change", 16, kInk, Align::Left, true);
    Text(cr, lx, 170, "NEW against BASE", 13, kMuted);
    ColorBar(
        cr, {lx, 190, 26, 320}, -range, range, [&](double v) { return ChangeColor(v / range); },
        [](double v) { return fmt::format("{:+g} %", v); });
    // What muted means, beside a decided and an undecided +10 % stretch.
    const Rgb sample = ChangeColor(std::min(10.0 / range, 1.0));
    // The sample above is taken at 10 / range, which is 0.4 for a range of 25 and is held at 1
    // when the range is below 10. Round caps lengthen the strokes by half their width, 4.5, at
    // both ends.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 9.0);
    for (int k = 0; k < 2; ++k) {
        cairo_move_to(cr, lx + 4, 536 + 22 * k);
        cairo_line_to(cr, lx + 30, 536 + 22 * k);
        SetColor(cr, k == 0 ? sample : Muted(sample));
        cairo_stroke(cr);
        Text(cr, lx + 42, 541 + 22 * k, k == 0 ? "decided" : "undecided (unknown)", 13, kInk);
    }
    // The cap style stays in the context until it is changed, so it is set back for whatever is
    // drawn next.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    double y = 610;
    Text(cr, lx, y, "Decided", 16, kInk, Align::Left, true);
    bool any = false;
    // y stays on the last line written, so the overall line below follows the list however long it
    // is.
    for (std::size_t b = 0; b < c.bins.size(); ++b) {
        const Verdict v = c.bins[b].verdict;
        if (!Decided(v))
            continue;
        any = true;
        y += 24;
        Text(cr, lx, y,
             fmt::format("{}: {} {}", BinLabel(p.path, b), VerdictName(v),
                         ChangeText(c.bins[b].ratio)),
             13, VerdictColor(v), Align::Left, true);
    }
    // With nothing decided y is still at the heading; the note takes y + 24 and stays clear of the
    // overall line at y + 60.
    if (!any)
        Text(cr, lx, y + 24, "no bin slower or faster", 13, kMuted);
    Text(cr, lx, y + 60,
         fmt::format("overall: {} {}", VerdictName(c.overall.verdict), ChangeText(c.overall.ratio)),
         14, kInk, Align::Left, true);
}

// A run's whole loops against its own clock: from the run's first frame,
// the warm-up's frames too, since they took time as well.
RunTrack TrackOf(const RunSet& side, std::size_t index, bool fresh)
{
    // Times in the track count from the run's own first frame until PlaceTrack moves them. A run
    // without a usable loop keeps an end of 0 and so takes up no time on the time line.
    RunTrack track;
    const RunData& run = side.runs[index];
    track.name = std::filesystem::path(run.shown).stem().string();
    track.fresh = fresh;
    std::vector<double> medians;
    // The side keeps the loops of all its runs in one list, so they are picked by run index. A
    // loop without a finite median is left out of the run's end as well as of its dots.
    for (const LoopSample& s : side.loops) {
        if (s.run != index || !std::isfinite(s.medianMs))
            continue;
        // A loop that starts at 12 s and takes 4 s has its dot at 14 s and stretches the run to at
        // least 16 s.
        track.loops.emplace_back(s.startSeconds + s.seconds / 2.0, s.medianMs);
        track.end = std::max(track.end, s.startSeconds + s.seconds);
        medians.push_back(s.medianMs);
    }
    // A median of loop medians, so a loop counts once however many frames it had.
    track.medianMs = Median(medians);
    return track;
}

// Moves a run to start at `start`.
void PlaceTrack(RunTrack& track, double start)
{
    // Adds to the times instead of setting them, so it expects a track still on its own clock and
    // must be applied only once.
    for (auto& loop : track.loops)
        loop.first += start;
    track.end += start;
    track.start = start;
}

} // namespace

std::vector<RunTrack> CollectTimeline(const RunSet& base, const RunSet& fresh, bool paired,
                                      bool* timed)
{
    struct Entry {
        RunTrack track;
        double started;
    };
    std::vector<Entry> entries;
    const auto add = [&](const RunSet& side, std::size_t k, bool isNew) {
        // A run without a start time gets NaN, which makes the test for timed below fail.
        Entry e{TrackOf(side, k, isNew), k < side.started.size() ? side.started[k] : std::nan("")};
        // Runs 0 and 1 of a side belong to round 0, runs 2 and 3 to round 1. Unpaired tracks keep
        // -1, which DrawRounds skips.
        if (paired)
            e.track.round = static_cast<int>(k / 2);
        entries.push_back(std::move(e));
    };
    if (paired) {
        // Each round flew BASE NEW NEW BASE: runs 2r and 2r + 1 of each side.
        const std::size_t most = std::max(base.runs.size(), fresh.runs.size());
        // The longer side sets the number of rounds and each index is checked against its own
        // side, so a round cut short still gives the runs it has. With 3 BASE and 4 NEW runs the
        // second round is BASE 2, NEW 2, NEW 3.
        for (std::size_t r = 0; 2 * r < most; ++r)
            for (const auto& [isNew, k] : {std::pair{false, 2 * r}, std::pair{true, 2 * r},
                                           std::pair{true, 2 * r + 1}, std::pair{false, 2 * r + 1}})
                if (k < (isNew ? fresh : base).runs.size())
                    add(isNew ? fresh : base, k, isNew);
    } else {
        for (std::size_t k = 0; k < base.runs.size(); ++k)
            add(base, k, false);
        for (std::size_t k = 0; k < fresh.runs.size(); ++k)
            add(fresh, k, true);
    }
    *timed = !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const Entry& e) {
        return std::isfinite(e.started);
    });
    // One missing start time gives up the sorting altogether, since comparing with NaN would break
    // the ordering the sort relies on. Being stable, it leaves runs with equal starts in the order
    // built above.
    if (*timed)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.started < b.started; });
    std::vector<RunTrack> timeline;
    // Used only when timed; otherwise it may be NaN, and the choice below ignores it.
    const double first = entries.empty() ? 0.0 : entries.front().started;
    double end = 0.0;
    for (Entry& e : entries) {
        // Say the first run started at 100 and ends at 30 on the time line. A run started at 125
        // is then placed at max(25, 30) = 30, and one started at 145 at 45 if the run before it is
        // over by then. Tracks therefore never overlap, while real pauses stay visible.
        PlaceTrack(e.track, *timed ? std::max(e.started - first, end) : end);
        end = e.track.end;
        timeline.push_back(std::move(e.track));
    }
    return timeline;
}

namespace {

// The time axis: seconds, or minutes for runs that took ten or more.
struct TimeAxis {
    double scale = 1.0; // seconds per unit shown
    std::string unit = "s";
};

TimeAxis TimeAxisFor(double seconds)
{
    // The tracks stay in seconds while DrawOverTime's mapping works in the unit shown, so a time
    // has to be divided by scale before it goes to m.X: 900 s become 15 min.
    return seconds >= 600.0 ? TimeAxis{60.0, "min"} : TimeAxis{};
}

// Shades every other round and names each above the runs.
void DrawRounds(cairo_t* cr, const Mapping& m, const std::vector<RunTrack>& timeline,
                const TimeAxis& axis)
{
    std::map<int, std::pair<double, double>> rounds;
    for (const RunTrack& t : timeline) {
        if (t.round < 0)
            continue;
        // emplace returns an entry that is already there unchanged, so the first run of a round
        // opens its span and the later ones widen it.
        auto it = rounds.emplace(t.round, std::make_pair(t.start, t.end)).first;
        it->second.first = std::min(it->second.first, t.start);
        it->second.second = std::max(it->second.second, t.end);
    }
    double lastRight = -1e300;
    // The map goes by round number, and the label test takes higher rounds to lie further right: a
    // label is dropped when it would come within 8 of the last one drawn.
    for (const auto& [round, span] : rounds) {
        const double x0 = m.X(span.first / axis.scale), x1 = m.X(span.second / axis.scale);
        if (round % 2 == 0) {
            cairo_rectangle(cr, x0, m.box.y, x1 - x0, m.box.h);
            SetColor(cr, kMuted, 0.10);
            cairo_fill(cr);
        }
        // Noted before the label test, so a round whose label finds no room is still recorded.
        // Rounds count from 0 in the data and from 1 in the text.
        NoteMark(cr, fmt::format("round {}", round + 1), x0, m.box.y, kMuted);
        const std::string label = fmt::format("round {}", round + 1);
        const double half = TextWidth(cr, label, 12, true) / 2.0;
        const double x = (x0 + x1) / 2.0;
        if (x - half < lastRight + 8.0)
            continue;
        Text(cr, x, m.box.y + 18, label, 12, kMuted, Align::Center, true);
        lastRight = x + half;
    }
}

// Each run: its loops as dots joined by a thin line, its median as a bar
// across its span, its name below.
void DrawTracks(cairo_t* cr, const Mapping& m, const std::vector<RunTrack>& timeline,
                const TimeAxis& axis)
{
    for (const RunTrack& t : timeline) {
        const Rgb colour = t.fresh ? kNew : kBase;
        const char* side = t.fresh ? "NEW" : "BASE";
        // The joining line comes first, then the median bar, then the dots, so that the dots stay
        // visible on top.
        for (std::size_t i = 0; i < t.loops.size(); ++i) {
            const double x = m.X(t.loops[i].first / axis.scale), y = m.Y(t.loops[i].second);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        SetColor(cr, colour, 0.5);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        if (std::isfinite(t.medianMs)) {
            cairo_move_to(cr, m.X(t.start / axis.scale), m.Y(t.medianMs));
            cairo_line_to(cr, m.X(t.end / axis.scale), m.Y(t.medianMs));
            SetColor(cr, colour, 0.9);
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            NoteMark(cr, fmt::format("{} run median {}", side, t.name),
                     m.X((t.start + t.end) / 2.0 / axis.scale), m.Y(t.medianMs), colour);
        }
        for (const auto& [at, ms] : t.loops) {
            cairo_new_path(cr);
            cairo_arc(cr, m.X(at / axis.scale), m.Y(ms), 3.5, 0, 2 * M_PI);
            SetColor(cr, colour);
            cairo_fill(cr);
            NoteMark(cr, fmt::format("{} loop {}", side, t.name), m.X(at / axis.scale), m.Y(ms),
                     colour);
        }
    }
    // The names wait for a second pass so that no later run is drawn over them. CollectTimeline
    // leaves the runs in order without overlap, so their middles go from left to right and
    // comparing with the last name drawn is enough: names 40 wide need centres 46 apart.
    double lastRight = -1e300;
    for (const RunTrack& t : timeline) {
        const double x = m.X((t.start + t.end) / 2.0 / axis.scale);
        const double half = TextWidth(cr, t.name, 11) / 2.0;
        if (x - half < lastRight + 6.0)
            continue;
        Text(cr, x, m.box.y + m.box.h - 8, t.name, 11, t.fresh ? kNew : kBase, Align::Center);
        lastRight = x + half;
    }
}

void DrawOverTimeLegend(cairo_t* cr, bool rounds)
{
    const double lx = 1340;
    double ly = 180;
    Text(cr, lx, ly, "Legend", 15, kInk, Align::Left, true);
    ly += 28;
    for (const auto& [colour, side] : {std::pair{kBase, "BASE"}, std::pair{kNew, "NEW"}}) {
        cairo_new_path(cr);
        cairo_arc(cr, lx + 15, ly - 5, 3.5, 0, 2 * M_PI);
        SetColor(cr, colour);
        cairo_fill(cr);
        Text(cr, lx + 40, ly, fmt::format("a {} loop", side), 13, kInk);
        ly += 24;
        cairo_move_to(cr, lx, ly - 5);
        cairo_line_to(cr, lx + 30, ly - 5);
        SetColor(cr, colour, 0.9);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        Text(cr, lx + 40, ly, fmt::format("a {} run's median", side), 13, kInk);
        ly += 24;
    }
    // Only a paired comparison has rounds shaded in the chart, so only then is there something to
    // explain.
    if (rounds) {
        cairo_rectangle(cr, lx, ly - 14, 30, 14);
        SetColor(cr, kMuted, 0.2);
        cairo_fill(cr);
        Text(cr, lx + 40, ly, "a round: BASE NEW NEW BASE", 13, kInk);
    }
}

void DrawOverTime(cairo_t* cr, const ComparePictures& p)
{
    const bool rounds = p.comparison.paired;
    PageHeader(cr, "BASE and NEW over time: " + p.title,
               std::string("the median frame time of each loop flown whole, in the order flown; ") +
                   (p.timed  ? "placed by the runs' start times"
                    : rounds ? "start times unknown: the runs end to end, round by round"
                             : "start times unknown: the runs end to end, BASE then NEW"));
    const Rect box{110, 160, 1180, 440};
    // Without a single loop lo stays above hi, and the test after the loop then sets both to 0.
    double lo = 1e300, hi = -1e300, end = 0.0;
    for (const RunTrack& t : p.timeline) {
        for (const auto& loop : t.loops) {
            lo = std::min(lo, loop.second);
            hi = std::max(hi, loop.second);
        }
        end = std::max(end, t.end);
    }
    if (lo > hi)
        lo = hi = 0.0;
    // Fitted to the lowest and highest loop, unlike the frame time panel of the along picture,
    // whose axis starts at 0. Heights in the two pictures are therefore not comparable.
    const Range v = Padded(lo, hi, 0.15, std::max(hi * 0.02, 1e-3));
    const TimeAxis axis = TimeAxisFor(end);
    const Mapping m{box, 0.0, std::max(end / axis.scale, 1e-9), v.lo, v.hi};
    const double stepU = NiceStep(m.u1, 12), stepV = NiceStep(v.hi - v.lo, 6);
    Panel(cr, box, "", "");
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, m, stepU, stepV);
    DrawRounds(cr, m, p.timeline, axis);
    DrawTracks(cr, m, p.timeline, axis);
    // The axis labels stand outside the panel, so the clip has to go before they are drawn.
    cairo_restore(cr);
    GridLabels(cr, m, stepU, stepV);
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 36,
         fmt::format("{} ({})",
                     p.timed ? "time since the first run started" : "time flown, run after run",
                     axis.unit),
         13, kMuted, Align::Center, true);
    UpwardLabel(cr, box.x - 60, box.y + box.h / 2.0, "median frame time of a loop (ms)");
    DrawOverTimeLegend(cr, rounds);
}

} // namespace

ComparePictures CollectComparePictures(const Comparison& comparison, const FlightPath& path,
                                       const RunSet& base, const RunSet& fresh)
{
    ComparePictures p;
    p.path = MakePathPicture(path);
    p.comparison = comparison;
    p.title = path.name;
    const std::size_t bins = path.bins.bins.size();
    p.baseLoops.resize(bins);
    p.newLoops.resize(bins);
    // A loop without a finite value in a bin is left out of that bin alone, so the lists can
    // differ in length from bin to bin.
    for (std::size_t b = 0; b < bins; ++b) {
        for (const LoopSample& s : base.loops)
            if (std::isfinite(BinValue(s, b)))
                p.baseLoops[b].push_back(BinValue(s, b));
        for (const LoopSample& s : fresh.loops)
            if (std::isfinite(BinValue(s, b)))
                p.newLoops[b].push_back(BinValue(s, b));
    }
    // The overall change has a verdict of its own beside that of the whole comparison, and the
    // subtitle gives both.
    const BinComparison& o = comparison.overall;
    p.subtitle = comparison.paired
                     ? fmt::format("{} pairs of loops in {} rounds; overall {}, {}; verdict {}",
                                   comparison.pairs, comparison.rounds, ChangeText(o.ratio),
                                   VerdictName(o.verdict), VerdictName(comparison.verdict))
                     : fmt::format("{} BASE loops, {} NEW loops; overall {}, {}; verdict {}",
                                   comparison.baseLoops, comparison.newLoops, ChangeText(o.ratio),
                                   VerdictName(o.verdict), VerdictName(comparison.verdict));
    // Also sets p.timed, which decides the wording of the subtitle and time axis in DrawOverTime.
    p.timeline = CollectTimeline(base, fresh, comparison.paired, &p.timed);
    return p;
}

std::vector<PictureJob> ComparePictureJobs(const ComparePictures& pictures)
{
    // The closures refer to `pictures` without copying it. The sizes belong to the coordinates in
    // the drawing functions: the along legend starts at 1340 of 1600 and the lower panel ends at
    // 880 of 940, so a change to one needs a look at the other.
    return {{"compare_along_path", 1600, 940, [&](cairo_t* cr) { DrawAlong(cr, pictures); }},
            {"compare_top_view", 1500, 1000, [&](cairo_t* cr) { DrawTop(cr, pictures); }},
            {"compare_over_time", 1600, 700, [&](cairo_t* cr) { DrawOverTime(cr, pictures); }}};
}

std::vector<std::string> WriteComparePictures(const std::string& folder,
                                              const std::vector<std::string>& inputs,
                                              const ComparePictures& pictures)
{
    return WritePictures(folder, inputs, ComparePictureJobs(pictures));
}
