// How stable a run's frame times are from loop to loop, and whether each
// segment had frames enough in every loop to say.
//
// For --until-stable:
// each loop's mean frame time is one sample, and the run is stable when the
// 95% confidence interval of their mean (Student's t, n - 1 degrees of
// freedom) lies within +-PCT% of it. Frames within a loop are not
// independent samples, so they are never counted one by one.
#ifndef QXCAM_VIEWER_STABILITY_H
#define QXCAM_VIEWER_STABILITY_H

#include <vector>

#include "frame_loop.h"
#include "path_knots.h"

struct Stability {
    int loops = 0;             // loop means used
    double meanMs = 0.0;       // the mean of the loop means
    double halfWidthPct = 0.0; // half the 95% interval, in % of meanMs; infinite below 2 loops
};

// The stability of these per-loop mean frame times (ms).
Stability LoopStability(const std::vector<double>& loopMeansMs);

// Gathers the measured frames' times per loop (the loop the camera was on
// when the frame was drawn).
class LoopTimes : public NullObserver {
  public:
    bool OnFrame(const FrameInfo& frame, std::string& error) override;

    // The mean frame time in ms of each of the first `loops` loops (a loop
    // without frames has none and is left out).
    std::vector<double> MeansMs(int loops) const;

  private:
    std::vector<double> sums_;
    std::vector<long> counts_;
};

// The segment that had the fewest frames in a loop flown whole: a loop's
// median there rests on that many. Segments of no length are passed over.
struct SegmentFrames {
    long fewest = -1; // -1 when no loop was flown whole
    int segment = -1;
    int loop = -1;
};
SegmentFrames FewestSegmentFrames(const std::vector<ViewerFrame>& frames, int loopsFlown,
                                  const PathSegments& segments);

// The speed at which that segment would have had `wanted` frames, at the
// frame rate the run had (two significant digits, rounded down).
double SpeedForFrames(const SegmentFrames& fewest, double speed, long wanted);

#endif
