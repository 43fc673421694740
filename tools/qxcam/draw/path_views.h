// The two views every analysis picture is built on: a chart along the loop
// (distance across, the knots marked and numbered) and the top view of the
// path with each bin's stretch in its own colour; with the colour scales
// and their legends.
#ifndef QXCAM_TOOL_PATH_VIEWS_H
#define QXCAM_TOOL_PATH_VIEWS_H

#include <functional>
#include <string>
#include <vector>

#include <cairo.h>

#include "analysis/run_data.h"
#include "draw/chart_kit.h"
#include "draw/plot_draw.h"

struct PathPicture {
    std::string name;
    double loopLength = 0.0;
    std::vector<PathBin> bins;
    bool segments = true;
    std::vector<double> knotDistance; // of every knot of the file, as the bins place by
    std::vector<PlotKnot> knots;      // the distinct knots, with their distances
    std::vector<PlotPoint> curve;     // the camera along one loop (roll unused)
};

// The path's curve as the camera library flies it. The camera must exist
// (CameraScope); throws ToolError when the library refuses the file.
PathPicture MakePathPicture(const FlightPath& path);

// The chart along the loop: grid, knot lines with their numbers above the
// box, distance labels below; v runs from 0 to vMax with `vLabel` up the
// side. Returns the mapping of the box.
Mapping DrawAlongFrame(cairo_t* cr, const Rect& box, const PathPicture& path, double vMax,
                       const std::string& vLabel);

// Fills each bin's column of the box with the colour `shade` gives it
// (alpha 0 leaves it out).
void ShadeBins(cairo_t* cr, const Mapping& m, const PathPicture& path,
               const std::function<Rgb(std::size_t bin, double* alpha)>& shade);

// A step line across each bin at values[bin] (a gap where it is NaN; at
// most the mapping's top), `width` wide in `colour` over a white casing, so
// that it reads above what is drawn below it.
void BinSteps(cairo_t* cr, const Mapping& m, const std::vector<PathBin>& bins,
              const std::vector<double>& values, double width, const Rgb& colour);

// The top view (x across, z up the page) with each bin's stretch of the
// curve in `colour(bin)` (noted under the bin's name, BinLabel), the knots
// numbered and the start marked; a non-empty `label(bin)` is written beside
// the middle of the bin's stretch.
void DrawTopViewByBin(cairo_t* cr, const Rect& box, const PathPicture& path,
                      const std::function<Rgb(std::size_t bin)>& colour,
                      const std::function<std::string(std::size_t bin)>& label = nullptr);

// Light yellow (t = 0) to dark red (t = 1): frame time, fast to slow.
Rgb SlowColor(double t);
// Blue (t = -1, faster) through light grey (0) to red (t = +1, slower).
Rgb ChangeColor(double t);

// A vertical colour bar for values lo..hi with `scale(v)` giving the
// colour, labelled with `label(v)` at round steps.
void ColorBar(cairo_t* cr, const Rect& bar, double lo, double hi,
              const std::function<Rgb(double)>& scale,
              const std::function<std::string(double)>& label);

// The bin's name as the pictures print it: "segment 7" or "bin 300-400".
std::string BinLabel(const PathPicture& path, std::size_t bin);

#endif
