// The pictures of `qxcam compare` and `qxcam ab`, each as PNG and SVG:
//   compare_along_path  BASE and NEW frame time along the loop (each
//                       loop's median per bin as a dot, the medians as
//                       lines), the bins that differ shaded, and below the
//                       change per bin with its 95 % interval and the
//                       threshold band
//   compare_top_view    the path seen from above, each bin's stretch
//                       coloured by the change, the decided ones labelled
#ifndef QXCAM_TOOL_COMPARE_CHARTS_H
#define QXCAM_TOOL_COMPARE_CHARTS_H

#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "draw/path_views.h"

struct ComparePictures {
    PathPicture path;
    std::string title;
    std::string subtitle;
    Comparison comparison;
    std::vector<std::vector<double>> baseLoops; // per bin, the loops' medians
    std::vector<std::vector<double>> newLoops;
};

// Gathers what the pictures show; the camera must exist (the path's curve
// is read through the library).
ComparePictures CollectComparePictures(const Comparison& comparison, const FlightPath& path,
                                       const std::vector<LoopSample>& base,
                                       const std::vector<LoopSample>& fresh);

// Writes the pictures into `folder` (made when missing), never over one of
// `inputs`. Returns the files written.
std::vector<std::string> WriteComparePictures(const std::string& folder,
                                              const std::vector<std::string>& inputs,
                                              const ComparePictures& pictures);

#endif
