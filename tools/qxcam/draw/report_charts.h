// The pictures of `qxcam report`, each as PNG and SVG:
//   frame_time_along_path   frame time against the distance along the loop,
//                           every loop overlaid, the median per bin as a
//                           line, the bins tinted by it, the knots numbered
//   frame_time_distribution the frame-time percentile curve, out to the
//                           longest frame, and the histogram; the median
//                           and, with 100 and 1000 frames, p99 and p99.9
//                           marked at the report's figures
//   frame_time_top_view     the path seen from above, each bin's stretch
//                           coloured by its median frame time
// Without a known path only the distribution is drawn.
#ifndef QXCAM_TOOL_REPORT_CHARTS_H
#define QXCAM_TOOL_REPORT_CHARTS_H

#include <string>
#include <utility>
#include <vector>

#include "analysis/report.h"
#include "draw/path_views.h"
#include "draw/picture_file.h"

struct ReportPictures {
    bool placed = false; // the frames lie on a known path
    PathPicture path;
    std::string title;
    std::string subtitle;
    // One trace per loop: (distance along the loop, frame time), thinned to
    // the first, smallest, largest and last frame of each pixel column.
    std::vector<std::vector<std::pair<double, double>>> traces;
    std::vector<double> binMedianMs;
    std::vector<double> sortedMs; // every frame after the warm-up, ascending
    FrameSummary summary;
};

// Gathers what the pictures show. The camera must exist when the path is
// known (its curve is read through the library).
ReportPictures CollectReportPictures(const RunSet& set, const Report& report,
                                     const FlightPath& path);

// The pictures to draw: none without a frame, the distribution alone when
// the frames are not placed on a path.
std::vector<PictureJob> ReportPictureJobs(const ReportPictures& pictures);

// Writes the pictures into `folder` (made when missing), never over one of
// `inputs`. Returns the files written.
std::vector<std::string> WriteReportPictures(const std::string& folder,
                                             const std::vector<std::string>& inputs,
                                             const ReportPictures& pictures);

#endif
