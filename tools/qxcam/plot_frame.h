// Geometry of the plot: panels on the page, the world-to-page mapping of
// each view, and round numbers for grids and scales.
#ifndef QXCAM_TOOL_PLOT_FRAME_H
#define QXCAM_TOOL_PLOT_FRAME_H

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

#endif
