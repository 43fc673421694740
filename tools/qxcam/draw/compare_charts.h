// The pictures of `qxcam compare` and `qxcam ab`, each as PNG and SVG:
//   compare_along_path  BASE and NEW frame time along the loop (each
//                       loop's median per bin as a dot, the medians as
//                       lines), the bins that differ shaded, and below the
//                       change per bin with its 95 % interval and the
//                       threshold band; an interval beyond the axis ends in
//                       an arrow
//   compare_top_view    the path seen from above, each bin's stretch
//                       coloured by the change, muted while undecided, the
//                       decided ones labelled
//   compare_over_time   the median frame time of every loop of every run
//                       against the time it was flown, BASE and NEW, with
//                       each run's median and, for ab, its rounds, so that
//                       a machine that drifts shows
#ifndef QXCAM_TOOL_COMPARE_CHARTS_H
#define QXCAM_TOOL_COMPARE_CHARTS_H

#include <string>
#include <utility>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/run_sets.h"
#include "draw/path_views.h"
#include "draw/picture_file.h"

// One run on the time line: where it lies and what each of its loops took.
struct RunTrack {
    std::string name; // the CSV's name without folder and extension ("run-12")
    bool fresh = false;
    int round = -1;                // ab's round, from 0; -1 unpaired
    double start = 0.0, end = 0.0; // seconds from the first run's start
    // (seconds from the first run's start to the loop's middle frame, the
    // median frame time of the loop), for every loop flown whole.
    std::vector<std::pair<double, double>> loops;
    double medianMs = 0.0; // the median of those medians; NaN without one
};

struct ComparePictures {
    PathPicture path;
    std::string title;
    std::string subtitle;
    Comparison comparison;
    std::vector<std::vector<double>> baseLoops; // per bin, the loops' medians
    std::vector<std::vector<double>> newLoops;
    // The runs in the order they were flown: by the start time each stats
    // JSON gives when every run has one (a run starting before the one
    // before it has ended is placed at that end), else in the order run
    // (ab: its rounds of BASE NEW NEW BASE; compare: every BASE run, then
    // every NEW run), each side's runs as given, end to end.
    std::vector<RunTrack> timeline;
    bool timed = false; // the start times were known
};

// Gathers what the pictures show; the camera must exist (the path's curve
// is read through the library).
ComparePictures CollectComparePictures(const Comparison& comparison, const FlightPath& path,
                                       const RunSet& base, const RunSet& fresh);

// The time line of the runs alone (see ComparePictures::timeline).
std::vector<RunTrack> CollectTimeline(const RunSet& base, const RunSet& fresh, bool paired,
                                      bool* timed);

// The pictures to draw.
std::vector<PictureJob> ComparePictureJobs(const ComparePictures& pictures);

// Writes the pictures into `folder` (made when missing), never over one of
// `inputs`. Returns the files written.
std::vector<std::string> WriteComparePictures(const std::string& folder,
                                              const std::vector<std::string>& inputs,
                                              const ComparePictures& pictures);

#endif
