/*
 * Draws the flight picture on one page: top view, side view and legend. DrawPlot picks a single
 * roll range and passes it to all three, so a colour means the same bank everywhere. Each view
 * builds a mapping from the data's extent and gives the shared curve drawing a small function that
 * turns a curve point into a page position. Inside a view the order of calls is the layering, from
 * the grid up to the numbers, and it is clipped to the panel; axis labels follow once the clip is
 * lifted, since they sit outside the box.
 */
#include "draw/plot_draw.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "draw/chart_kit.h"
#include "draw/plot_frame.h"

namespace {

constexpr Rgb kLook{0.05, 0.48, 0.42};

// Diverging scale: banked right (negative) red, level light grey, banked
// left (positive) blue.
Rgb RollColor(double roll, double range)
{
    static const Rgb stops[5] = {{0.70, 0.09, 0.17},
                                 {0.94, 0.54, 0.38},
                                 {0.93, 0.93, 0.93},
                                 {0.40, 0.66, 0.81},
                                 {0.13, 0.40, 0.67}};
    // An undefined roll takes the level grey, so a gap in the data does not look like a bank.
    if (!std::isfinite(roll))
        return stops[2];
    // Moves -range..range onto 0..1: with a range of 20, a roll of -20 gives 0, level gives 0.5
    // and +10 gives 0.75. The range must not be zero.
    return Blend(stops, 5, (roll / range + 1.0) / 2.0);
}

// The curve: a dark casing, then each piece in the colour of its roll.
template <typename ToPage>
void Curve(cairo_t* cr, const std::vector<PlotPoint>& curve, double range, ToPage toPage)
{
    if (curve.size() < 2)
        return;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const auto p = toPage(curve[i]);
        if (i == 0)
            cairo_move_to(cr, p.first, p.second);
        else
            cairo_line_to(cr, p.first, p.second);
    }
    // The casing is one stroke over the whole curve, so its translucent ink does not darken where
    // pieces meet. At 7.5 wide under a 4.5 wide colour line it shows 1.5 on either side.
    SetColor(cr, kInk, 0.85);
    cairo_set_line_width(cr, 7.5);
    cairo_stroke(cr);
    // Pieces of one colour (on a scale of 64 steps) go into one stroke.
    cairo_set_line_width(cr, 4.5);
    // The colour step of the piece from point i to i + 1, from the mean roll of its ends: with a
    // range of 20, a mean of 5 gives 0.25 * 32 = 8, drawn again as 5 degrees. An undefined roll is
    // caught before the rounding, which has no valid result for NaN, and shares step 0 with level
    // flight.
    auto level = [&](std::size_t i) {
        const double roll = (curve[i].roll + curve[i + 1].roll) / 2.0;
        if (!std::isfinite(roll))
            return 0;
        return static_cast<int>(std::lround(std::clamp(roll / range, -1.0, 1.0) * 32.0));
    };
    std::size_t i = 0;
    while (i + 1 < curve.size()) {
        const int run = level(i);
        std::size_t j = i;
        // Moves j to the end point of the last piece with the same step. Pieces with steps 3, 3, 4
        // over points 0 to 3 give one stroke through points 0 to 2 and another from 2 to 3.
        while (j + 1 < curve.size() && level(j) == run)
            ++j;
        const auto a = toPage(curve[i]);
        cairo_move_to(cr, a.first, a.second);
        for (std::size_t k = i + 1; k <= j; ++k) {
            const auto b = toPage(curve[k]);
            cairo_line_to(cr, b.first, b.second);
        }
        SetColor(cr, RollColor(run / 32.0 * range, range));
        cairo_stroke(cr);
        // The next stroke starts at the point where this one ended, so the coloured line has no
        // gap.
        i = j;
    }
}

// Chevrons along the curve, pointing the way the camera flies.
template <typename ToPage>
void TravelMarks(cairo_t* cr, const std::vector<PlotPoint>& curve, double length, int count,
                 ToPage toPage)
{
    // Written as a negated comparison so that a NaN length is refused as well as zero or a
    // negative one.
    if (curve.size() < 3 || !(length > 0.0))
        return;
    std::size_t at = 0;
    for (int k = 0; k < count; ++k) {
        // Marks aim at the middle of `count` equal shares: a length of 160 with 16 marks gives 5,
        // 15, 25 and so on.
        const double want = length * (k + 0.5) / count;
        // `at` carries over from mark to mark because the wanted distance only grows; this needs
        // curve distances that do not decrease. The bound keeps at + 1 a valid index. The chevron
        // then sits at the middle of the piece found, not exactly at the wanted distance.
        while (at + 2 < curve.size() && curve[at + 1].distance < want)
            ++at;
        const auto a = toPage(curve[at]);
        const auto b = toPage(curve[at + 1]);
        const double mx = (a.first + b.first) / 2.0;
        const double my = (a.second + b.second) / 2.0;
        Arrowhead(cr, mx, my, b.first - a.first, b.second - a.second, 9.0);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        SetColor(cr, kInk);
        cairo_set_line_width(cr, 1.3);
        cairo_stroke(cr);
    }
}

// (ux, uy) must be a unit vector on the page, with y downwards, and `length` is in page units. The
// shaft stops short of the full length to leave room for the head.
void LookArrow(cairo_t* cr, double x, double y, double ux, double uy, double length)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColor(cr, kLook);
    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + ux * (length - 6), y + uy * (length - 6));
    cairo_stroke(cr);
    Arrowhead(cr, x + ux * (length - 4), y + uy * (length - 4), ux, uy, 7.0);
    cairo_fill(cr);
}

// The top view's mapping of x and z into the panel less a margin, at equal
// scale; a path that is a line across or along the page still gets a box
// of its own scale.
Mapping TopViewMapping(const PlotData& data, const Rect& box)
{
    double x0 = 1e300, x1 = -1e300, z0 = 1e300, z1 = -1e300;
    auto extend = [&](double x, double z) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        z0 = std::min(z0, z);
        z1 = std::max(z1, z);
    };
    for (const PlotPoint& p : data.curve)
        extend(p.x, p.z);
    // Knots count too, since the sampled curve need not pass through their exact extremes.
    for (const PlotKnot& k : data.knots)
        extend(k.x, k.z);
    // The least width keeps the mapping from dividing by a zero span. A straight path 100 long
    // along x has no extent in z and gets 5 there, the larger of 5% of 100 and 1% of its length.
    const double minWidth = std::max({(x1 - x0) * 0.05, (z1 - z0) * 0.05, data.length * 0.01});
    const Rect inner{box.x + 40, box.y + 30, box.w - 80, box.h - 60};
    return EqualScaleMapping(inner, Padded(x0, x1, 0.04, minWidth), Padded(z0, z1, 0.04, minWidth));
}

// The same mapping widened to the whole panel, for the grid.
Mapping Widened(const Mapping& m, const Rect& box)
{
    const Rect& inner = m.box;
    Mapping full = m;
    full.box = box;
    full.u0 = m.u0 - (inner.x - box.x) / m.PerUnitU();
    full.u1 = m.u1 + (box.x + box.w - inner.x - inner.w) / m.PerUnitU();
    full.v0 = m.v0 - (box.y + box.h - inner.y - inner.h) / m.PerUnitU();
    full.v1 = m.v1 + (inner.y - box.y) / m.PerUnitU();
    return full;
}

// Each number sits beside its knot, across the look direction, on the side
// away from the middle of the path. A number that would cover one already
// drawn is left out, so dense knots keep readable labels; knot 0 comes
// first and is always marked.
void NumberKnots(cairo_t* cr, const Mapping& m, const std::vector<PlotKnot>& knots)
{
    std::vector<Rect> labelled;
    // The middle is the mean of the knots' page positions.
    double cx = 0.0, cy = 0.0;
    for (const PlotKnot& k : knots) {
        cx += m.X(k.x) / static_cast<double>(knots.size());
        cy += m.Y(k.z) / static_cast<double>(knots.size());
    }
    for (const PlotKnot& k : knots) {
        const double px = m.X(k.x);
        const double py = m.Y(k.z);
        const double h = std::hypot(k.dx, k.dz);
        double ox = px - cx, oy = py - cy;
        if (h > 0.0) {
            // The look direction on the page is (dx, -dz), so (dz, dx) is at right angles to it:
            // their product is dx * dz - dz * dx = 0. `side` then flips it to point away from the
            // middle.
            const double sx = k.dz / h, sy = k.dx / h; // across the look direction, on the page
            const double side = (px - cx) * sx + (py - cy) * sy >= 0.0 ? 1.0 : -1.0;
            ox = sx * side;
            oy = sy * side;
        }
        // A knot looking straight up or down has no direction across, so it still holds the offset
        // from the middle and needs scaling to length 1. One exactly on the middle has no offset
        // either and gets its number up and to the left.
        const double len = std::hypot(ox, oy);
        if (len > 0.0) {
            ox /= len;
            oy /= len;
        } else {
            ox = -0.7;
            oy = -0.7;
        }
        const bool start = k.index == 0;
        const double gap = start ? 24.0 : 19.0;
        const std::string label = start ? "start" : std::to_string(k.index);
        // The text is anchored on the edge facing its knot, so longer numbers grow outwards. With
        // ox = 1 and a gap of 19, the text starts 19 - 6 = 13 to the right of the knot.
        const Align align = ox > 0.35 ? Align::Left : ox < -0.35 ? Align::Right : Align::Center;
        const double tx = px + ox * gap + (align == Align::Center ? 0.0 : -ox * 6.0);
        const double baseline = py + oy * gap + 5.0;
        const double width = TextWidth(cr, label, 14, true);
        const double left = align == Align::Left     ? tx
                            : align == Align::Center ? tx - width / 2.0
                                                     : tx - width;
        // The label's estimated extent, from 13 above the baseline to 4 below, with 2 spare at
        // each end. Areas that merely touch do not count as overlapping.
        const Rect area{left - 2.0, baseline - 13.0, width + 4.0, 17.0};
        const auto overlaps = [&](const Rect& r) {
            return area.x < r.x + r.w && r.x < area.x + area.w && area.y < r.y + r.h &&
                   r.y < area.y + area.h;
        };
        if (std::any_of(labelled.begin(), labelled.end(), overlaps))
            continue;
        labelled.push_back(area);
        Text(cr, tx, baseline, label, 14, start ? kStart : kInk, align, true, true);
    }
}

// A bar a round number of units long, bottom right of the panel.
void ScaleBar(cairo_t* cr, const Mapping& m, const Mapping& full, const Rect& box)
{
    // About a fifth of the panel's width, made round: a panel showing 1000 units gets a bar of
    // 200.
    const double barUnits = NiceStep((full.u1 - full.u0) / 5.0, 1);
    const double barPx = barUnits * m.PerUnitU();
    const double bx = box.x + box.w - 24 - barPx;
    const double by = box.y + box.h - 26;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_rectangle(cr, bx - 10, by - 24, barPx + 20, 36);
    cairo_fill(cr);
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, bx, by - 5);
    cairo_line_to(cr, bx, by);
    cairo_line_to(cr, bx + barPx, by);
    cairo_line_to(cr, bx + barPx, by - 5);
    cairo_stroke(cr);
    Text(cr, bx + barPx / 2.0, by - 9, TickText(barUnits, barUnits, barUnits) + " units", 12, kInk,
         Align::Center);
}

void DrawTopView(cairo_t* cr, const PlotData& data, const Rect& box, double rollRange)
{
    const Mapping m = TopViewMapping(data, box);
    const Mapping full = Widened(m, box);
    // One step serves both directions; as the scale is equal, the grid cells are square.
    const double step = NiceStep(full.u1 - full.u0, 10);

    cairo_save(cr);
    RoundedRect(cr, box, 8);
    cairo_clip(cr);
    Grid(cr, full, step, step);
    auto toPage = [&](const PlotPoint& p) { return std::make_pair(m.X(p.x), m.Y(p.z)); };
    Curve(cr, data.curve, rollRange, toPage);
    TravelMarks(cr, data.curve, data.length, 16, toPage);
    for (const PlotKnot& k : data.knots) {
        const double h = std::hypot(k.dx, k.dz);
        const double len = std::sqrt(k.dx * k.dx + k.dy * k.dy + k.dz * k.dz);
        // A look direction close to vertical gets no arrow, which also rules out dividing by a
        // zero h. Others are foreshortened: a look 60 degrees below the horizon has h / len = 0.5
        // and an arrow of 22 instead of 44.
        if (len > 0.0 && h / len > 0.05)
            LookArrow(cr, m.X(k.x), m.Y(k.z), k.dx / h, -k.dz / h, 44.0 * h / len);
    }
    // A second loop, so that no look arrow covers another knot's marker.
    for (const PlotKnot& k : data.knots)
        KnotMarker(cr, m.X(k.x), m.Y(k.z), k.index == 0);
    NumberKnots(cr, m, data.knots);
    ScaleBar(cr, m, full, box);
    cairo_restore(cr);

    GridLabels(cr, full, step, step);
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 34, "x", 13, kMuted, Align::Center, true);
    Text(cr, box.x - 62, box.y + box.h / 2.0 + 4, "z", 13, kMuted, Align::Center, true);
}

void DrawSideView(cairo_t* cr, const PlotData& data, const Rect& box, double rollRange)
{
    double y0 = 1e300, y1 = -1e300;
    for (const PlotPoint& p : data.curve) {
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    for (const PlotKnot& k : data.knots) {
        y0 = std::min(y0, k.y);
        y1 = std::max(y1, k.y);
    }
    // A path without length still needs a span to divide by.
    const double length = data.length > 0.0 ? data.length : 1.0;
    const Range v = Padded(y0, y1, 0.18, length * 0.01);
    // The 1.5% beyond each end leaves room for the markers at distance 0 and at the full length.
    // Height has its own scale here, hence the separate grid steps.
    const Mapping m{box, -length * 0.015, length * 1.015, v.lo, v.hi};
    const double stepU = NiceStep(length, 12);
    const double stepV = NiceStep(v.hi - v.lo, 4);

    cairo_save(cr);
    RoundedRect(cr, box, 8);
    cairo_clip(cr);
    Grid(cr, m, stepU, stepV);
    // Knots: faint vertical lines through the chart.
    std::vector<double> knotDistances;
    for (const PlotKnot& k : data.knots)
        knotDistances.push_back(k.distance);
    DashedVerticals(cr, m, knotDistances, 0.45);
    auto toPage = [&](const PlotPoint& p) { return std::make_pair(m.X(p.distance), m.Y(p.y)); };
    Curve(cr, data.curve, rollRange, toPage);
    if (data.closed && !data.knots.empty()) {
        // The loop ends where it began.
        const PlotKnot& k = data.knots.front();
        // Without a fresh path, cairo_arc would draw a line from any current point to the start of
        // the circle.
        cairo_new_path(cr);
        cairo_arc(cr, m.X(data.length), m.Y(k.y), 7.0, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        SetColor(cr, kStart);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        Text(cr, m.X(data.length), m.Y(k.y) - 14, "0", 13, kStart, Align::Center, true, true);
    }
    for (const PlotKnot& k : data.knots)
        KnotMarker(cr, m.X(k.distance), m.Y(k.y), k.index == 0);
    // Numbers that would run into the one before are left out.
    double lastLabel = -1e300;
    for (const PlotKnot& k : data.knots) {
        const double x = m.X(k.distance);
        const std::string label = std::to_string(k.index);
        // The room needed grows with the digits: 20 for "7", 28 for "12". Only the last number
        // drawn is compared, which relies on knots in order of distance.
        if (x - lastLabel < 12.0 + 8.0 * static_cast<double>(label.size()))
            continue;
        Text(cr, x, m.Y(k.y) - 14, label, 13, k.index == 0 ? kStart : kInk, Align::Center, true,
             true);
        lastLabel = x;
    }
    cairo_restore(cr);

    GridLabels(cr, m, stepU, stepV);
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 34, "distance along the path", 13, kMuted,
         Align::Center, true);
    UpwardLabel(cr, box.x - 44, box.y + box.h / 2.0, "height y");
}

void DrawLegend(cairo_t* cr, const PlotData& data, double x, double y, double rollRange)
{
    Text(cr, x, y, "Bank roll", 16, kInk, Align::Left, true);
    Text(cr, x, y + 20, fmt::format("degrees, at bank {}", fmt::format("{:g}", data.bank)), 13,
         kMuted);
    const Rect bar{x, y + 40, 26, 300};
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, bar.y, 0, bar.y + bar.h);
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        // The top of the bar is +rollRange and the bottom -rollRange: with a range of 20, t = 0.25
        // gives +10.
        const Rgb c = RollColor(rollRange * (1.0 - 2.0 * t), rollRange);
        cairo_pattern_add_color_stop_rgb(ramp, t, c.r, c.g, c.b);
    }
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    cairo_set_source(cr, ramp);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this one can be dropped before the
    // stroke.
    cairo_pattern_destroy(ramp);
    SetColor(cr, kInk, 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    const double step = NiceStep(2.0 * rollRange, 6);
    for (double v : Ticks(-rollRange, rollRange, step)) {
        // Must match the ramp above: with a range of 20, +10 sits 10 / 40 * 300 = 75 below the
        // top, where t is 0.25.
        const double py = bar.y + (rollRange - v) / (2.0 * rollRange) * bar.h;
        cairo_move_to(cr, bar.x + bar.w, py);
        cairo_line_to(cr, bar.x + bar.w + 5, py);
        cairo_stroke(cr);
        Text(cr, bar.x + bar.w + 9, py + 4,
             (v > 0 ? "+" : "") + TickText(v, step, rollRange) + "\u00b0", 12, kInk);
    }
    Text(cr, bar.x + bar.w + 62, bar.y + 12, "banked left", 12, kMuted);
    Text(cr, bar.x + bar.w + 62, bar.y + bar.h - 2, "banked right", 12, kMuted);

    // Symbols.
    double sy = bar.y + bar.h + 60;
    Text(cr, x, sy, "Symbols", 16, kInk, Align::Left, true);
    sy += 32;
    KnotMarker(cr, x + 12, sy - 5, true);
    Text(cr, x + 34, sy, "start: knot 0", 13, kInk);
    sy += 30;
    KnotMarker(cr, x + 12, sy - 5, false);
    Text(cr, x + 34, sy, "knot, numbered", 13, kInk);
    sy += 30;
    LookArrow(cr, x + 2, sy - 5, 1.0, 0.0, 26.0);
    Text(cr, x + 34, sy, "look direction at the knot", 13, kInk);
    sy += 30;
    // This sample repeats the widths and casing colour of Curve and the chevron of TravelMarks as
    // literals, so a change there must be made here too.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColor(cr, kInk, 0.85);
    cairo_set_line_width(cr, 7.5);
    cairo_move_to(cr, x, sy - 5);
    cairo_line_to(cr, x + 24, sy - 5);
    cairo_stroke(cr);
    SetColor(cr, RollColor(0.0, 1.0));
    cairo_set_line_width(cr, 4.5);
    cairo_move_to(cr, x, sy - 5);
    cairo_line_to(cr, x + 24, sy - 5);
    cairo_stroke(cr);
    Arrowhead(cr, x + 12, sy - 5, 1.0, 0.0, 9.0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    SetColor(cr, kInk);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    Text(cr, x + 34, sy, "path, in the direction of travel", 13, kInk);
}

} // namespace

void DrawPlot(cairo_t* cr, const PlotData& data)
{
    // Painting covers the whole surface, so it has to come before anything else is drawn.
    SetColor(cr, kPage);
    cairo_paint(cr);

    double maxRoll = 0.0;
    for (const PlotPoint& p : data.curve)
        if (std::isfinite(p.roll))
            maxRoll = std::max(maxRoll, std::fabs(p.roll));
    // A round range for the colour scale, at least one degree.
    double range = NiceStep(std::max(maxRoll, 1.0), 1);
    // The round step may fall below the steepest roll, and colours would then saturate. If it is
    // 20 for a roll of 23, one pass adds 10 and the range becomes 30.
    while (range < maxRoll)
        range += NiceStep(range, 2);

    Text(cr, 60, 50, data.title, 26, kInk, Align::Left, true);
    Text(cr, 60, 78, data.subtitle, 15, kMuted);

    // Both panels share their left edge and width. The top one ends at 688, which leaves 72 above
    // the side view for the axis labels of one and the heading of the other; the legend starts
    // right of their common edge at 1180.
    const Rect top{100, 128, 1080, 560};
    const Rect side{100, 760, 1080, 170};
    Panel(cr, top, "Top view", "x to the right, z up the page, seen from above");
    DrawTopView(cr, data, top, range);
    Panel(cr, side, "Side view", "height along the path");
    DrawSideView(cr, data, side, range);
    DrawLegend(cr, data, 1250, 140, range);
}
