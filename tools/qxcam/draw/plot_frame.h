// Geometry of the plot: panels on the page, the world-to-page mapping of
// each view, and round numbers for grids and scales.
#ifndef QXCAM_TOOL_PLOT_FRAME_H
#define QXCAM_TOOL_PLOT_FRAME_H

#include <string>
#include <vector>

struct Rect {
    double x, y, w, h;
};

// Maps a range of data coordinates onto a rectangle of the page; page y
// grows downwards, data v upwards.
struct Mapping {
    Rect box;
    double u0, u1; // data range shown across
    double v0, v1; // data range shown upwards
    double X(double u) const
    {
        return box.x + (u - u0) / (u1 - u0) * box.w;
    }
    double Y(double v) const
    {
        return box.y + box.h - (v - v0) / (v1 - v0) * box.h;
    }
    double PerUnitU() const
    {
        return box.w / (u1 - u0);
    }
};

struct Range {
    double lo, hi;
};

// A range around [lo, hi] with `pad` (a fraction) added on each side; an
// empty range becomes one of width `minWidth` around its middle.
Range Padded(double lo, double hi, double pad, double minWidth);

// Equal scale in both directions: the data box centred in `box`.
Mapping EqualScaleMapping(const Rect& box, Range u, Range v);

// The round step (1, 2 or 5 times a power of ten) that splits `span` into
// about `parts` pieces.
double NiceStep(double span, int parts);

// Multiples of `step` within [lo, hi].
std::vector<double> Ticks(double lo, double hi, double step);

// The label of a tick at v, ticks being `step` apart on an axis whose
// largest magnitude is `scale`: plain decimals as fine as the step ("250",
// "0.25"), or, for steps of 1e6 and more or below 0.001, d.de±XX with the
// digits that the step needs at that scale, the same for every label of
// the axis ("1.2e+30", "5.0e+29", "3e-31"); "0" for 0.
std::string TickText(double v, double step, double scale);

// A length for the picture's text: one decimal from 0.1 up to 1e7 ("1589.2"),
// else four significant digits ("1e+30", "2.5e-30").
std::string LengthText(double length);

#endif
