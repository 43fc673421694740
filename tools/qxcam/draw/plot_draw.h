// Drawing the flight picture with cairo: a top view (x-z) and a side view
// (distance-height) of the curve coloured by bank roll, the numbered knots
// with their look directions, the start and the direction of travel, grids
// and a scale in world units, and the legend.
#ifndef QXCAM_TOOL_PLOT_DRAW_H
#define QXCAM_TOOL_PLOT_DRAW_H

#include <string>
#include <vector>

#include <cairo.h>

struct PlotPoint {
    double distance;
    double x, y, z;
    double roll; // degrees, NaN when undefined
};

struct PlotKnot {
    int index;
    double x, y, z;
    double dx, dy, dz; // look direction
    double distance;
};

struct PlotData {
    std::string title;
    std::string subtitle;
    double length = 0.0;
    double bank = 0.0;
    bool closed = false;          // the path returns to knot 0
    std::vector<PlotPoint> curve; // the camera along the path, from knot 0 back to it
    std::vector<PlotKnot> knots;  // the distinct knots
};

constexpr double kPlotWidth = 1600.0;
constexpr double kPlotHeight = 1000.0;

void DrawPlot(cairo_t* cr, const PlotData& data);

#endif
