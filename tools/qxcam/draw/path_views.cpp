/*
 * Turns a flight path into a PathPicture and draws per-bin values on it, either over the distance
 * along the loop or on the curve seen from above. MakePathPicture gathers the knots, the bins and
 * a finely sampled curve; the drawing functions read these and ask callbacks for a bin's colour,
 * alpha or label. For a chart along the path, DrawAlongFrame returns the mapping with which
 * BinSteps and other drawing can follow, while DrawTopViewByBin makes its own at equal scale. The
 * colour scales at the end turn a number into a colour, and ColorBar draws the key to such a
 * scale.
 */
#include "draw/path_views.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    picture.knotDistance = path.bins.knotDistance;
    const std::size_t count = path.knots.size();
    // A closing copy of the first knot is dropped, so that the start is not drawn and numbered
    // twice; DrawAlongFrame adds the closing mark itself. The knot distances must cover at least
    // the knots that remain.
    const std::size_t distinct = EndsWithClosingCopy(path.knots) ? count - 1 : count;
    for (std::size_t i = 0; i < distinct; ++i) {
        const KnotRecord& k = path.knots[i];
        picture.knots.push_back({static_cast<int>(i), k.position.x, k.position.y, k.position.z,
                                 k.direction.x, k.direction.y, k.direction.z,
                                 path.bins.knotDistance[i]});
    }
    const Flight flight = LoadFlight(path.file);
    // 24 samples per knot within limits: 20 knots give 480, raised to 1200, 100 give 2400, and 400
    // would give 9600 and are held at 8000.
    const int samples = std::clamp(static_cast<int>(distinct) * 24, 1200, 8000);
    for (const FlightSample& s : SampleAlongPath(flight, samples))
        picture.curve.push_back({s.distance, s.position.x, s.position.y, s.position.z, 0.0});
    return picture;
}

Mapping DrawAlongFrame(cairo_t* cr, const Rect& box, const PathPicture& path, double vMax,
                       const std::string& vLabel)
{
    // A length of 0 would leave the mapping without width, so 1 takes its place.
    const double length = path.loopLength > 0.0 ? path.loopLength : 1.0;
    const Mapping m{box, 0.0, length, 0.0, vMax};
    const double stepU = NiceStep(length, 12);
    const double stepV = NiceStep(vMax, 6);
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    Grid(cr, m, stepU, stepV);
    cairo_restore(cr);
    // The knots: dashed lines through the chart, numbered above it.
    std::vector<double> knotDistances;
    // Lines are drawn for all the knots, even those whose number is dropped below for want of
    // room.
    for (const PlotKnot& k : path.knots)
        knotDistances.push_back(k.distance);
    DashedVerticals(cr, m, knotDistances, 0.55);
    double lastLabel = -1e300;
    for (const PlotKnot& k : path.knots) {
        const double x = m.X(k.distance);
        const std::string label = std::to_string(k.index);
        // A one-digit number needs 22 units from the last one drawn, a two-digit number 30. A knot
        // that is too close loses both its marker and its number. The far negative start lets the
        // first knot through.
        if (x - lastLabel < 14.0 + 8.0 * static_cast<double>(label.size()))
            continue;
        KnotMarker(cr, x, box.y - 12, k.index == 0);
        Text(cr, x, box.y - 30, label, 12, k.index == 0 ? kStart : kInk, Align::Center, true);
        lastLabel = x;
    }
    // The loop ends where it began.
    if (!path.knots.empty() && m.X(length) - lastLabel >= 22.0) {
        KnotMarker(cr, m.X(length), box.y - 12, true);
        Text(cr, m.X(length), box.y - 30, "0", 12, kStart, Align::Center, true);
    }
    GridLabels(cr, m, stepU, stepV);
    Text(cr, box.x + box.w / 2.0, box.y + box.h + 36,
         "distance along the loop (world units); the numbered marks are the knots", 13, kMuted,
         Align::Center, true);
    UpwardLabel(cr, box.x - 50, box.y + box.h / 2.0, vLabel);
    // The caller draws its data with this mapping, and has to clip to the box itself, as the clip
    // used for the grid is gone.
    return m;
}

void ShadeBins(cairo_t* cr, const Mapping& m, const PathPicture& path,
               const std::function<Rgb(std::size_t bin, double* alpha)>& shade)
{
    for (std::size_t b = 0; b < path.bins.size(); ++b) {
        // Starting at 0 means that a callback which leaves alpha alone shades nothing. The negated
        // test below also skips NaN.
        double alpha = 0.0;
        const Rgb c = shade(b, &alpha);
        if (!(alpha > 0.0))
            continue;
        const double x0 = m.X(path.bins[b].from);
        const double x1 = m.X(path.bins[b].to);
        cairo_rectangle(cr, x0, m.box.y, x1 - x0, m.box.h);
        SetColor(cr, c, alpha);
        cairo_fill(cr);
    }
}

void BinSteps(cairo_t* cr, const Mapping& m, const std::vector<PathBin>& bins,
              const std::vector<double>& values, double width, const Rgb& colour)
{
    // cairo_stroke uses up the path, so it is built once per pass: first in nearly opaque white,
    // 1.5 wider on each side, then in the colour itself.
    for (int pass = 0; pass < 2; ++pass) {
        bool open = false;
        for (std::size_t b = 0; b < bins.size() && b < values.size(); ++b) {
            // A value that is not finite ends the line: 10, NaN, 12 gives two separate steps and
            // no riser across the gap.
            if (!std::isfinite(values[b])) {
                open = false;
                continue;
            }
            // A value above the axis runs along its upper edge instead of leaving the chart.
            const double y = m.Y(std::min(values[b], m.v1));
            if (open)
                cairo_line_to(cr, m.X(bins[b].from), y);
            else
                cairo_move_to(cr, m.X(bins[b].from), y);
            cairo_line_to(cr, m.X(bins[b].to), y);
            open = true;
        }
        if (pass == 0) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            cairo_set_line_width(cr, width + 3.0);
        } else {
            SetColor(cr, colour);
            cairo_set_line_width(cr, width);
        }
        cairo_stroke(cr);
    }
}

namespace {

// The top view's mapping: the curve's x-z box, padded, at equal scale in
// the panel less a margin.
Mapping TopViewMapping(const Rect& box, const std::vector<PlotPoint>& curve)
{
    double x0 = 1e300, x1 = -1e300, z0 = 1e300, z1 = -1e300;
    for (const PlotPoint& p : curve) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    // Keeps a nearly straight path from having a side close to zero: extents of 200 by 2 give
    // max(1, 10, 0.1) = 10 as the least width.
    const double minWidth = std::max({1.0, (x1 - x0) * 0.05, (z1 - z0) * 0.05});
    const Rect inner{box.x + 50, box.y + 40, box.w - 100, box.h - 80};
    return EqualScaleMapping(inner, Padded(x0, x1, 0.04, minWidth), Padded(z0, z1, 0.04, minWidth));
}

// A dark casing along the whole curve, then each bin's stretch in its
// colour, noted under the bin's name at the stretch's middle point.
void StrokeCurveByBin(cairo_t* cr, const Mapping& m, const PathPicture& path,
                      const std::function<Rgb(std::size_t bin)>& colour)
{
    const std::vector<PlotPoint>& curve = path.curve;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr, m.X(curve[i].x), m.Y(curve[i].z));
        else
            cairo_line_to(cr, m.X(curve[i].x), m.Y(curve[i].z));
    }
    SetColor(cr, kInk, 0.9);
    cairo_set_line_width(cr, 13.0);
    cairo_stroke(cr);
    // Narrower than the casing's 13, which leaves 2 of dark edge on each side of the colour.
    cairo_set_line_width(cr, 9.0);
    // BinAt takes a PathBins, so one is put together again from the picture's fields.
    PathBins lookup;
    lookup.loopLength = path.loopLength;
    lookup.knotDistance = path.knotDistance;
    lookup.bins = path.bins;
    lookup.segments = path.segments;
    // Step i is the piece from point i to point i + 1. It is judged by the distance at its middle,
    // so that a point lying right on a bin's border does not decide.
    const auto binOfStep = [&](std::size_t i) {
        return static_cast<std::size_t>(
            BinAt(lookup, (curve[i].distance + curve[i + 1].distance) / 2.0));
    };
    std::size_t i = 0;
    // Joins neighbouring steps of one bin into a single stroke. With steps in bins 0, 0, 1 the
    // first stretch takes points 0 to 2 and the next points 2 to 3; going on from j shares that
    // point, so no gap opens between the colours.
    while (i + 1 < curve.size()) {
        const std::size_t bin = binOfStep(i);
        std::size_t j = i + 1;
        while (j + 1 < curve.size() && binOfStep(j) == bin)
            ++j;
        cairo_move_to(cr, m.X(curve[i].x), m.Y(curve[i].z));
        for (std::size_t k = i + 1; k <= j; ++k)
            cairo_line_to(cr, m.X(curve[k].x), m.Y(curve[k].z));
        const Rgb c = colour(bin);
        SetColor(cr, c);
        cairo_stroke(cr);
        const PlotPoint& middle = curve[(i + j) / 2];
        NoteMark(cr, BinLabel(path, bin), m.X(middle.x), m.Y(middle.z), c);
        i = j;
    }
}

// The unit vector from the centre (cx, cy) to (x, y) on the page, `fallback`
// when they coincide.
std::pair<double, double> Outward(double x, double y, double cx, double cy,
                                  std::pair<double, double> fallback)
{
    const double ox = x - cx, oy = y - cy;
    // The fallback avoids a division by zero. Page y grows downward, so the (0, -1) that LabelBins
    // passes points straight up.
    const double len = std::hypot(ox, oy);
    return len > 0.0 ? std::make_pair(ox / len, oy / len) : fallback;
}

Align AlignOutward(double ox)
{
    // Within about 20 degrees of the vertical the text is centred over or under its point; further
    // to a side it starts or ends there, so that it runs away from the path.
    return ox > 0.35 ? Align::Left : ox < -0.35 ? Align::Right : Align::Center;
}

// The knots, numbered on the side away from the centre of the path.
void LabelKnots(cairo_t* cr, const Mapping& m, const std::vector<PlotKnot>& knots, double cx,
                double cy)
{
    // The markers are finished before the first number is written, so that no marker covers a
    // neighbour's number.
    for (const PlotKnot& k : knots)
        KnotMarker(cr, m.X(k.x), m.Y(k.z), k.index == 0);
    for (const PlotKnot& k : knots) {
        const double px = m.X(k.x), py = m.Y(k.z);
        const auto [ox, oy] = Outward(px, py, cx, cy, {-0.7, -0.7});
        const bool start = k.index == 0;
        Text(cr, px + ox * (start ? 24.0 : 19.0), py + oy * 19.0 + 5.0,
             start ? "start" : std::to_string(k.index), 14, start ? kStart : kInk, AlignOutward(ox),
             true, true);
    }
}

// A non-empty label(bin) beside the middle of the bin's stretch, outward.
void LabelBins(cairo_t* cr, const Mapping& m, const PathPicture& path,
               const std::function<std::string(std::size_t bin)>& label, double cx, double cy)
{
    for (std::size_t b = 0; b < path.bins.size(); ++b) {
        // The callback turns a bin down by returning an empty text.
        const std::string text = label(b);
        if (text.empty() || path.curve.empty())
            continue;
        // A bin from 100 to 200 is labelled at the first curve point at or beyond 150, or at the
        // last point if there is none. The binary search needs the curve sorted by distance.
        const double middle = (path.bins[b].from + path.bins[b].to) / 2.0;
        const auto at =
            std::lower_bound(path.curve.begin(), path.curve.end(), middle,
                             [](const PlotPoint& p, double d) { return p.distance < d; });
        const PlotPoint& p = at == path.curve.end() ? path.curve.back() : *at;
        const auto [ox, oy] = Outward(m.X(p.x), m.Y(p.z), cx, cy, {0.0, -1.0});
        Text(cr, m.X(p.x) + ox * 34.0, m.Y(p.z) + oy * 34.0 + 6.0, text, 17, kInk, AlignOutward(ox),
             true, true);
    }
}

} // namespace

void DrawTopViewByBin(cairo_t* cr, const Rect& box, const PathPicture& path,
                      const std::function<Rgb(std::size_t bin)>& colour,
                      const std::function<std::string(std::size_t bin)>& label)
{
    const Mapping m = TopViewMapping(box, path.curve);
    // The saved state covers the cap and join styles as well as the clip, so none of them reaches
    // the caller.
    cairo_save(cr);
    RoundedRect(cr, box, 8);
    cairo_clip(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    StrokeCurveByBin(cr, m, path, colour);
    // The mean of the knots in page coordinates, which is where Outward works. Without knots the
    // loop does not run, so nothing is divided by zero and the centre stays at the page's origin.
    double cx = 0.0, cy = 0.0;
    for (const PlotKnot& k : path.knots) {
        cx += m.X(k.x) / static_cast<double>(path.knots.size());
        cy += m.Y(k.z) / static_cast<double>(path.knots.size());
    }
    LabelKnots(cr, m, path.knots, cx, cy);
    // An empty function means that no bin labels are wanted; calling it would throw.
    if (label)
        LabelBins(cr, m, path, label, cx, cy);
    cairo_restore(cr);
}

Rgb SlowColor(double t)
{
    static const Rgb stops[5] = {{1.00, 0.96, 0.70},
                                 {0.99, 0.80, 0.36},
                                 {0.96, 0.52, 0.20},
                                 {0.84, 0.20, 0.15},
                                 {0.50, 0.02, 0.10}};
    return Blend(stops, 5, t);
}

Rgb ChangeColor(double t)
{
    static const Rgb stops[5] = {{0.13, 0.40, 0.67},
                                 {0.50, 0.72, 0.86},
                                 {0.90, 0.90, 0.90},
                                 {0.94, 0.54, 0.38},
                                 {0.70, 0.09, 0.17}};
    // Moves t from -1..1 to 0..1: -1 becomes 0, no change becomes 0.5 and 1 stays 1. The blue end
    // thus stands for faster and the red end for slower.
    return Blend(stops, 5, (t + 1.0) / 2.0);
}

void ColorBar(cairo_t* cr, const Rect& bar, double lo, double hi,
              const std::function<Rgb(double)>& scale,
              const std::function<std::string(double)>& label)
{
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        // Each strip takes the colour at its own middle, with hi at the top: from -32 to 32 the
        // first strip shows 31.5.
        const double v = hi - (hi - lo) * (i + 0.5) / steps;
        SetColor(cr, scale(v));
        // The extra half unit overlaps the next strip, so that no thin seam shows between them.
        cairo_rectangle(cr, bar.x, bar.y + bar.h * i / steps, bar.w, bar.h / steps + 0.5);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
    SetColor(cr, kInk, 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    const double step = NiceStep(hi - lo, 6);
    for (double v : Ticks(lo, hi, step)) {
        // The same linear scale as the strips, so a tick meets its colour. hi must differ from lo,
        // or this divides by zero.
        const double y = bar.y + (hi - v) / (hi - lo) * bar.h;
        cairo_move_to(cr, bar.x + bar.w, y);
        cairo_line_to(cr, bar.x + bar.w + 5, y);
        cairo_stroke(cr);
        Text(cr, bar.x + bar.w + 9, y + 4, label(v), 12, kInk);
    }
}

std::string BinLabel(const PathPicture& path, std::size_t bin)
{
    const PathBin& b = path.bins[bin];
    // A negative segment number marks a bin that is not a segment. It is named by its ends rounded
    // to whole units, so 0 to 250.4 reads "bin 0-250".
    if (b.segment >= 0)
        return "segment " + std::to_string(b.segment);
    return fmt::format("bin {:.0f}-{:.0f}", b.from, b.to);
}
