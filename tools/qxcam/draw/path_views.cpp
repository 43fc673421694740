/*
 * Turns a flight path into drawable data and draws it in two ways: unrolled along its distance, or
 * from above in page coordinates. MakePathPicture builds the PathPicture once, and the drawing
 * functions then only read it. Callers decide the colours and labels through callbacks that take a
 * bin index, so these views know nothing about what is being shown. DrawAlongFrame returns its
 * mapping so that callers can place their own data in the same box.
 */
#include "draw/path_views.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "analysis/path_bins.h"
#include "flight/camera.h"
#include "flight/flight_samples.h"
#include "knot.h"

PathPicture MakePathPicture(const FlightPath& path)
{
    PathPicture picture;
    picture.name = path.name;
    picture.loopLength = path.bins.loopLength;
    picture.bins = path.bins.bins;
    picture.segments = path.bins.segments;
    const std::size_t count = path.knots.size();
    // A path may end with a copy of its first knot, which would be drawn twice at the same spot:
    // nine knots with such a copy give eight here. The bins' knotDistance needs an entry for each
    // knot kept.
    const std::size_t distinct = EndsWithClosingCopy(path.knots) ? count - 1 : count;
    for (std::size_t i = 0; i < distinct; ++i) {
        const KnotRecord& k = path.knots[i];
        picture.knots.push_back({static_cast<int>(i), k.position.x, k.position.y, k.position.z,
                                 k.direction.x, k.direction.y, k.direction.z,
                                 path.bins.knotDistance[i]});
    }
    const Flight flight = LoadFlight(path.file);
    // The curve gets 24 samples per knot within fixed limits: 10 knots would give 240 and are
    // raised to 1200, 100 give 2400, and 400 would give 9600 and are held at 8000.
    const int samples = std::clamp(static_cast<int>(distinct) * 24, 1200, 8000);
    for (const FlightSample& s : SampleAlongPath(flight, samples))
        picture.curve.push_back({s.distance, s.position.x, s.position.y, s.position.z, 0.0});
    return picture;
}

Mapping DrawAlongFrame(cairo_t* cr, const Rect& box, const PathPicture& path, double vMax,
                       const std::string& vLabel)
{
    // A loop without length would leave the mapping nothing to divide the width by, so it is drawn
    // as if it were one unit long.
    const double length = path.loopLength > 0.0 ? path.loopLength : 1.0;
    const Mapping m{box, 0.0, length, 0.0, vMax};
    const double stepU = NiceStep(length, 12);
    const double stepV = NiceStep(vMax, 6);
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    // Only the grid is clipped, as the knot marks and labels that follow belong outside the box.
    cairo_clip(cr);
    Grid(cr, m, stepU, stepV);
    cairo_restore(cr);
    // The knots: dashed lines through the chart, numbered above it.
    std::vector<double> knotDistances;
    for (const PlotKnot& k : path.knots)
        knotDistances.push_back(k.distance);
    DashedVerticals(cr, m, knotDistances, 0.55);
    // Starts so far to the left that the first knot is always labelled.
    double lastLabel = -1e300;
    for (const PlotKnot& k : path.knots) {
        const double x = m.X(k.distance);
        const std::string label = std::to_string(k.index);
        // Crowded knots lose their mark and number but keep their dashed line. The gap needed
        // grows with the digits: 22 units for one, 30 for two. It is measured from the last knot
        // labelled, since skipped ones do not move lastLabel.
        if (x - lastLabel < 14.0 + 8.0 * static_cast<double>(label.size()))
            continue;
        KnotMarker(cr, x, box.y - 12, k.index == 0);
        Text(cr, x, box.y - 30, label, 12, k.index == 0 ? kStart : kInk, Align::Center, true);
        lastLabel = x;
    }
    // The loop ends where it began.
    if (!path.knots.empty() && m.X(length) - lastLabel >= 22.0) {
        // The closing mark repeats knot 0 at the right edge, and is left out when a labelled knot
        // stands closer than the 22 units one digit needs.
        KnotMarker(cr, m.X(length), box.y - 12, true);
        Text(cr, m.X(length), box.y - 30, "0", 12, kStart, Align::Center, true);
    }
    GridLabels(cr, m, stepU, stepV);
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 36,
         "distance along the loop (world units); the numbered marks are the knots", 13, kMuted,
         Align::Center, true);
    UpwardLabel(cr, box.x - 50, box.y + box.h / 2.0, vLabel);
    return m;
}

void ShadeBins(cairo_t* cr, const Mapping& m, const PathPicture& path,
               const std::function<Rgb(std::size_t bin, double* alpha)>& shade)
{
    for (std::size_t b = 0; b < path.bins.size(); ++b) {
        // A callback that does not set alpha leaves its bin unpainted.
        double alpha = 0.0;
        const Rgb c = shade(b, &alpha);
        // Written as a negation so that an alpha that is not a number is skipped as well as zero
        // or less.
        if (!(alpha > 0.0))
            continue;
        const double x0 = m.X(path.bins[b].from);
        const double x1 = m.X(path.bins[b].to);
        cairo_rectangle(cr, x0, m.box.y, x1 - x0, m.box.h);
        SetColor(cr, c, alpha);
        cairo_fill(cr);
    }
}

// Draws in layers: the dark casing, the coloured stretches, the knot marks, the knot numbers and
// last the bins' labels, so that text is never covered by the path. All of it is clipped to the
// rounded box.
void DrawTopViewByBin(cairo_t* cr, const Rect& box, const PathPicture& path,
                      const std::function<Rgb(std::size_t bin)>& colour,
                      const std::function<std::string(std::size_t bin)>& label)
{
    double x0 = 1e300, x1 = -1e300, z0 = 1e300, z1 = -1e300;
    for (const PlotPoint& p : path.curve) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    // A path flown in a straight line can have no extent on one axis. The least width handed to
    // Padded is 5 % of the larger extent and at least 1, so 200 by 0 gives 10.
    const double minWidth = std::max({1.0, (x1 - x0) * 0.05, (z1 - z0) * 0.05});
    // The margin leaves room for the numbers and labels, which stand outside the curve.
    const Rect inner{box.x + 50, box.y + 40, box.w - 100, box.h - 80};
    const Mapping m =
        EqualScaleMapping(inner, Padded(x0, x1, 0.04, minWidth), Padded(z0, z1, 0.04, minWidth));
    cairo_save(cr);
    RoundedRect(cr, box, 8);
    cairo_clip(cr);
    // Each stretch is stroked on its own, and the round caps close the notch that would otherwise
    // show where two of them meet at an angle.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A dark casing, then each bin's stretch in its colour.
    for (std::size_t i = 0; i < path.curve.size(); ++i) {
        const PlotPoint& p = path.curve[i];
        if (i == 0)
            cairo_move_to(cr, m.X(p.x), m.Y(p.z));
        else
            cairo_line_to(cr, m.X(p.x), m.Y(p.z));
    }
    SetColor(cr, kInk, 0.9);
    cairo_set_line_width(cr, 13.0);
    cairo_stroke(cr);
    // Four units narrower than the casing, which leaves a dark rim of two units on each side.
    cairo_set_line_width(cr, 9.0);
    PathBins lookup;
    lookup.bins = path.bins;
    // Joins neighbouring pieces of the curve that lie in the same bin into one stroke. A piece is
    // assigned by its middle, as its two ends may fall in different bins. With pieces in bins 0, 0
    // and 1, the first stroke covers points 0 to 2 and the next starts again at point 2, so no gap
    // opens. j is always past i, so the loop ends.
    std::size_t i = 0;
    while (i + 1 < path.curve.size()) {
        const double mid = (path.curve[i].distance + path.curve[i + 1].distance) / 2.0;
        const std::size_t bin = static_cast<std::size_t>(BinAt(lookup, mid));
        std::size_t j = i + 1;
        while (j + 1 < path.curve.size() &&
               static_cast<std::size_t>(BinAt(
                   lookup, (path.curve[j].distance + path.curve[j + 1].distance) / 2.0)) == bin)
            ++j;
        cairo_move_to(cr, m.X(path.curve[i].x), m.Y(path.curve[i].z));
        for (std::size_t k = i + 1; k <= j; ++k)
            cairo_line_to(cr, m.X(path.curve[k].x), m.Y(path.curve[k].z));
        SetColor(cr, colour(bin));
        cairo_stroke(cr);
        i = j;
    }
    // The knots, numbered on the side away from the middle of the path.
    double cx = 0.0, cy = 0.0;
    for (const PlotKnot& k : path.knots) {
        cx += m.X(k.x) / static_cast<double>(path.knots.size());
        cy += m.Y(k.z) / static_cast<double>(path.knots.size());
    }
    // All marks are drawn before any number, so that a neighbouring knot cannot cover one.
    for (const PlotKnot& k : path.knots)
        KnotMarker(cr, m.X(k.x), m.Y(k.z), k.index == 0);
    for (const PlotKnot& k : path.knots) {
        const double px = m.X(k.x), py = m.Y(k.z);
        double ox = px - cx, oy = py - cy;
        const double len = std::hypot(ox, oy);
        // A knot exactly in the middle has no outward direction, so its number goes up and to the
        // left.
        ox = len > 0.0 ? ox / len : -0.7;
        oy = len > 0.0 ? oy / len : -0.7;
        const bool start = k.index == 0;
        // Text grows away from the path: to the right of a knot on the right, to the left of one
        // on the left. Within about 20 degrees of straight up or down it is centred.
        const Align align = ox > 0.35 ? Align::Left : ox < -0.35 ? Align::Right : Align::Center;
        Text(cr, px + ox * (start ? 24.0 : 19.0), py + oy * 19.0 + 5.0,
             start ? "start" : std::to_string(k.index), 14, start ? kStart : kInk, align, true,
             true);
    }
    // The label callback may be missing, and calling an empty std::function would throw, so it is
    // tested first.
    for (std::size_t b = 0; label && b < path.bins.size(); ++b) {
        const std::string text = label(b);
        if (text.empty() || path.curve.empty())
            continue;
        const double middle = (path.bins[b].from + path.bins[b].to) / 2.0;
        // Finds the first curve point at or past the middle of the bin, which needs the curve in
        // order of distance. For a bin from 300 to 400 that is the first point at 350 or more; if
        // the curve ends earlier, its last point serves.
        const auto at =
            std::lower_bound(path.curve.begin(), path.curve.end(), middle,
                             [](const PlotPoint& p, double d) { return p.distance < d; });
        const PlotPoint& p = at == path.curve.end() ? path.curve.back() : *at;
        double ox = m.X(p.x) - cx, oy = m.Y(p.z) - cy;
        const double len = std::hypot(ox, oy);
        ox = len > 0.0 ? ox / len : 0.0;
        oy = len > 0.0 ? oy / len : -1.0;
        // At 34 units the label stands further out than the knot numbers, which are 19 to 24 units
        // away.
        Text(cr, m.X(p.x) + ox * 34.0, m.Y(p.z) + oy * 34.0 + 6.0, text, 17, kInk,
             ox > 0.35    ? Align::Left
             : ox < -0.35 ? Align::Right
                          : Align::Center,
             true, true);
    }
    cairo_restore(cr);
}

Rgb SlowColor(double t)
{
    static const Rgb stops[5] = {{1.00, 0.96, 0.70},
                                 {0.99, 0.80, 0.36},
                                 {0.96, 0.52, 0.20},
                                 {0.84, 0.20, 0.15},
                                 {0.50, 0.02, 0.10}};
    // The five stops lie 0.25 apart, so t = 0.5 gives the orange in the middle exactly.
    return Blend(stops, 5, t);
}

Rgb ChangeColor(double t)
{
    static const Rgb stops[5] = {{0.13, 0.40, 0.67},
                                 {0.50, 0.72, 0.86},
                                 {0.90, 0.90, 0.90},
                                 {0.94, 0.54, 0.38},
                                 {0.70, 0.09, 0.17}};
    // Moves -1..1 onto the 0..1 that Blend expects: 0 becomes 0.5, the grey middle stop, and -0.5
    // becomes 0.25, the lighter blue.
    return Blend(stops, 5, (t + 1.0) / 2.0);
}

// Needs hi above lo, because the tick positions divide by their difference.
void ColorBar(cairo_t* cr, const Rect& bar, double lo, double hi,
              const std::function<Rgb(double)>& scale,
              const std::function<std::string(double)>& label)
{
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        // Each slice takes the colour at its own middle, from hi at the top downwards: for -10..10
        // the first of the 64 is coloured for about 9.84.
        const double v = hi - (hi - lo) * (i + 0.5) / steps;
        SetColor(cr, scale(v));
        // The extra half unit makes neighbouring slices overlap, which hides the fine seams that
        // smoothed edges would leave.
        cairo_rectangle(cr, bar.x, bar.y + bar.h * i / steps, bar.w, bar.h / steps + 0.5);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    SetColor(cr, kInk, 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    const double step = NiceStep(hi - lo, 6);
    for (double v : Ticks(lo, hi, step)) {
        const double y = bar.y + (hi - v) / (hi - lo) * bar.h;
        cairo_move_to(cr, bar.x + bar.w, y);
        cairo_line_to(cr, bar.x + bar.w + 5, y);
        cairo_stroke(cr);
        Text(cr, bar.x + bar.w + 9, y + 4, label(v), 12, kInk);
    }
}

// A negative segment number marks a bin that is not a segment; it is named by its ends, rounded to
// whole units, so 299.6 to 400.2 reads "bin 300-400". The index must be within the picture's bins.
std::string BinLabel(const PathPicture& path, std::size_t bin)
{
    const PathBin& b = path.bins[bin];
    if (b.segment >= 0)
        return "segment " + std::to_string(b.segment);
    return fmt::format("bin {:.0f}-{:.0f}", b.from, b.to);
}
