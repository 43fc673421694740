// The pieces of the loop that run data is aligned to. Distances are along
// the chords between knots, in double precision, as the camera measures
// them: segment i runs from knot i to knot i + 1 (the last knot of a
// recorded path is the closing copy of the first), and the loop's length is
// the sum of the chords.
#ifndef QXCAM_ANALYSIS_PATH_BINS_H
#define QXCAM_ANALYSIS_PATH_BINS_H

#include <string>
#include <vector>

#include "knot.h"

struct PathBin {
    int segment; // the segment index; -1 for a distance bin
    double from; // distance along the loop where the bin starts
    double to;   // and where it ends
};

struct PathBins {
    double loopLength = 0.0;
    std::vector<double> knotDistance; // of every knot of the file from knot 0
    std::vector<PathBin> bins;        // in order along the loop, covering it
    bool segments = true;             // the bins are the segments
};

// One bin per segment. Throws ToolError when the knots give a loop of no
// length (fewer than two knots, or all in one place); `shownName` names the
// path in the message. Segments of length 0 are kept (no frame falls on
// them).
PathBins SegmentBins(const KnotList& knots, const std::string& shownName);

// Bins of `length` along the loop from knot 0; the last one ends at the
// loop's end and may be shorter. `length` must be above 0; at most 100000
// bins are made (ToolError beyond).
PathBins DistanceBins(const KnotList& knots, double length, const std::string& shownName);

// The bin holding a distance along the loop: the last bin whose start is at
// or below it (so a distance right on a knot belongs to the segment that
// starts there: SegmentAtLoopDistance of run_data_format.h for segments).
// Distances below 0 give bin 0, at or past the loop's end the last bin.
int BinAt(const PathBins& bins, double distanceInLoop);

#endif
