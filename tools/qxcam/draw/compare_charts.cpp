#include "draw/compare_charts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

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

// The largest change shown on the colour scale, in percent: at least three
// thresholds, enough for every bin's change.
double ChangeRange(const Comparison& c)
{
    double range = c.rule.threshold * 300.0;
    for (const BinComparison& b : c.bins)
        if (std::isfinite(b.ratio))
            range = std::max(range, std::fabs(b.ratio - 1.0) * 125.0);
    return RoundUp(range);
}

// A bin's change: a disc in its verdict's colour, hollow while unknown.
void Marker(cairo_t* cr, double x, double y, Verdict v)
{
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 5.0, 0, 2 * M_PI);
    if (v == Verdict::Unknown) {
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

void StepLine(cairo_t* cr, const Mapping& m, const ComparePictures& p, bool fresh, const Rgb& c)
{
    for (int pass = 0; pass < 2; ++pass) {
        bool open = false;
        for (std::size_t b = 0; b < p.comparison.bins.size(); ++b) {
            const BinComparison& bin = p.comparison.bins[b];
            const double v = fresh ? bin.newMs : bin.baseMs;
            if (!std::isfinite(v)) {
                open = false;
                continue;
            }
            if (open)
                cairo_line_to(cr, m.X(bin.from), m.Y(v));
            else
                cairo_move_to(cr, m.X(bin.from), m.Y(v));
            cairo_line_to(cr, m.X(bin.to), m.Y(v));
            open = true;
        }
        // BASE is drawn wide and NEW narrow on top of it, so that both show
        // where they agree.
        const double width = fresh ? 2.5 : 5.5;
        if (pass == 0) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            cairo_set_line_width(cr, width + 3.0);
        } else {
            SetColor(cr, c);
            cairo_set_line_width(cr, width);
        }
        cairo_stroke(cr);
    }
}

void Dots(cairo_t* cr, const Mapping& m, const ComparePictures& p, bool fresh, const Rgb& c)
{
    const auto& perBin = fresh ? p.newLoops : p.baseLoops;
    for (std::size_t b = 0; b < perBin.size(); ++b) {
        const PathBin& bin = p.path.bins[b];
        const double width = m.X(bin.to) - m.X(bin.from);
        const std::size_t n = perBin[b].size();
        for (std::size_t k = 0; k < n; ++k) {
            // Spread across the left (BASE) or right (NEW) half of the bin.
            const double share = (static_cast<double>(k) + 0.5) / static_cast<double>(n);
            const double x =
                m.X(bin.from) + width * (fresh ? 0.5 + 0.4 * share : 0.1 + 0.4 * share);
            cairo_new_path(cr);
            cairo_arc(cr, x, m.Y(perBin[b][k]), 2.6, 0, 2 * M_PI);
            SetColor(cr, c, 0.55);
            cairo_fill(cr);
        }
    }
}

void DrawAlong(cairo_t* cr, const ComparePictures& p)
{
    PageHeader(cr, "BASE against NEW along the path: " + p.title, p.subtitle);
    const Comparison& c = p.comparison;
    double top = 0.0;
    for (const auto* side : {&p.baseLoops, &p.newLoops})
        for (const auto& bin : *side)
            for (double v : bin)
                top = std::max(top, v);
    const double vMax = RoundUp(std::max(top * 1.15, 1e-3));

    const Rect upper{110, 160, 1180, 440};
    Panel(cr, upper, "", "");
    const Mapping shade{upper, 0.0, std::max(p.path.loopLength, 1e-9), 0.0, vMax};
    cairo_save(cr);
    cairo_rectangle(cr, upper.x, upper.y, upper.w, upper.h);
    cairo_clip(cr);
    ShadeBins(cr, shade, p.path, [&](std::size_t b, double* alpha) {
        const Verdict v = c.bins[b].verdict;
        *alpha = v == Verdict::Slower || v == Verdict::Faster ? 0.18 : 0.0;
        return VerdictColor(v);
    });
    cairo_restore(cr);
    const Mapping m = DrawAlongFrame(cr, upper, p.path, vMax, "frame time (ms)");
    cairo_save(cr);
    cairo_rectangle(cr, upper.x, upper.y, upper.w, upper.h);
    cairo_clip(cr);
    Dots(cr, m, p, false, kBase);
    Dots(cr, m, p, true, kNew);
    StepLine(cr, m, p, false, kBase);
    StepLine(cr, m, p, true, kNew);
    cairo_restore(cr);

    // The change per bin with its interval, against the threshold band.
    const double range = ChangeRange(c);
    const Rect lower{110, 680, 1180, 200};
    Panel(cr, lower, "Change of NEW against BASE",
          fmt::format("per {}, with its 95 % interval; the band is +-{:g} %",
                      p.path.segments ? "segment" : "bin", c.rule.threshold * 100.0));
    const Mapping cm{lower, 0.0, std::max(p.path.loopLength, 1e-9), -range, range};
    cairo_save(cr);
    cairo_rectangle(cr, lower.x, lower.y, lower.w, lower.h);
    cairo_clip(cr);
    Grid(cr, cm, NiceStep(p.path.loopLength, 12), NiceStep(2 * range, 4));
    cairo_rectangle(cr, lower.x, cm.Y(c.rule.threshold * 100.0), lower.w,
                    cm.Y(-c.rule.threshold * 100.0) - cm.Y(c.rule.threshold * 100.0));
    SetColor(cr, kMuted, 0.18);
    cairo_fill(cr);
    cairo_move_to(cr, lower.x, cm.Y(0.0));
    cairo_line_to(cr, lower.x + lower.w, cm.Y(0.0));
    SetColor(cr, kInk, 0.6);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    for (const BinComparison& b : c.bins) {
        if (!std::isfinite(b.ratio))
            continue;
        const double x = cm.X((b.from + b.to) / 2.0);
        const auto clampPct = [&](double r) {
            return std::clamp((r - 1.0) * 100.0, -range, range);
        };
        const Rgb colour = VerdictColor(b.verdict);
        if (std::isfinite(b.ci.lo) && std::isfinite(b.ci.hi)) {
            cairo_move_to(cr, x, cm.Y(clampPct(b.ci.lo)));
            cairo_line_to(cr, x, cm.Y(clampPct(b.ci.hi)));
            SetColor(cr, colour);
            cairo_set_line_width(cr, 3.0);
            cairo_stroke(cr);
        }
        Marker(cr, x, cm.Y(clampPct(b.ratio)), b.verdict);
    }
    cairo_restore(cr);
    for (double v : Ticks(-range, range, NiceStep(2 * range, 4)))
        Text(cr, lower.x - 6, cm.Y(v) + 4,
             (v > 0 ? "+" : "") + TickText(v, NiceStep(2 * range, 4), range) + " %", 11, kMuted,
             Align::Right);

    // The legend.
    const double lx = 1340;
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

void DrawTop(cairo_t* cr, const ComparePictures& p)
{
    PageHeader(cr, "Where NEW differs from BASE: " + p.title, p.subtitle);
    const Comparison& c = p.comparison;
    const double range = ChangeRange(c);
    const Rect box{60, 130, 1100, 820};
    Panel(cr, box, "Top view", "the path coloured by the change of NEW against BASE in each bin");
    DrawTopViewByBin(
        cr, box, p.path,
        [&](std::size_t b) {
            const double r = c.bins[b].ratio;
            return std::isfinite(r) ? ChangeColor((r - 1.0) * 100.0 / range) : Rgb{0.8, 0.8, 0.8};
        },
        [&](std::size_t b) {
            const Verdict v = c.bins[b].verdict;
            return v == Verdict::Slower || v == Verdict::Faster ? ChangeText(c.bins[b].ratio)
                                                                : std::string();
        });
    const double lx = 1220;
    Text(cr, lx, 150, "Change", 16, kInk, Align::Left, true);
    Text(cr, lx, 170, "NEW against BASE", 13, kMuted);
    ColorBar(
        cr, {lx, 190, 26, 320}, -range, range, [&](double v) { return ChangeColor(v / range); },
        [](double v) { return fmt::format("{:+g} %", v); });
    double y = 570;
    Text(cr, lx, y, "Decided", 16, kInk, Align::Left, true);
    bool any = false;
    for (std::size_t b = 0; b < c.bins.size(); ++b) {
        const Verdict v = c.bins[b].verdict;
        if (v != Verdict::Slower && v != Verdict::Faster)
            continue;
        any = true;
        y += 24;
        Text(cr, lx, y,
             fmt::format("{}: {} {}", BinLabel(p.path, b), VerdictName(v),
                         ChangeText(c.bins[b].ratio)),
             13, VerdictColor(v), Align::Left, true);
    }
    if (!any)
        Text(cr, lx, y + 24, "no bin slower or faster", 13, kMuted);
    Text(cr, lx, y + 60,
         fmt::format("overall: {} {}", VerdictName(c.overall.verdict), ChangeText(c.overall.ratio)),
         14, kInk, Align::Left, true);
}

} // namespace

ComparePictures CollectComparePictures(const Comparison& comparison, const FlightPath& path,
                                       const std::vector<LoopSample>& base,
                                       const std::vector<LoopSample>& fresh)
{
    ComparePictures p;
    p.path = MakePathPicture(path);
    p.comparison = comparison;
    p.title = path.name;
    const std::size_t bins = path.bins.bins.size();
    p.baseLoops.resize(bins);
    p.newLoops.resize(bins);
    for (std::size_t b = 0; b < bins; ++b) {
        for (const LoopSample& s : base)
            if (std::isfinite(BinValue(s, b)))
                p.baseLoops[b].push_back(BinValue(s, b));
        for (const LoopSample& s : fresh)
            if (std::isfinite(BinValue(s, b)))
                p.newLoops[b].push_back(BinValue(s, b));
    }
    const BinComparison& o = comparison.overall;
    p.subtitle = comparison.paired
                     ? fmt::format("{} pairs of loops in {} rounds; overall {}, {}; verdict {}",
                                   comparison.pairs, comparison.rounds, ChangeText(o.ratio),
                                   VerdictName(o.verdict), VerdictName(comparison.verdict))
                     : fmt::format("{} BASE loops, {} NEW loops; overall {}, {}; verdict {}",
                                   comparison.baseLoops, comparison.newLoops, ChangeText(o.ratio),
                                   VerdictName(o.verdict), VerdictName(comparison.verdict));
    return p;
}

std::vector<std::string> WriteComparePictures(const std::string& folder,
                                              const std::vector<std::string>& inputs,
                                              const ComparePictures& pictures)
{
    return WritePictures(
        folder, inputs,
        {{"compare_along_path", 1600, 940, [&](cairo_t* cr) { DrawAlong(cr, pictures); }},
         {"compare_top_view", 1500, 1000, [&](cairo_t* cr) { DrawTop(cr, pictures); }}});
}
