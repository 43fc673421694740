// The frames of the current or last run of the frame-rate monitor, shared
// by the monitor and the run summary.
#ifndef QXKERNEL_FRAME_LOG_H
#define QXKERNEL_FRAME_LOG_H

#include "qxKernel.h"

#include <vector>

namespace qxkernel {

struct FrameLog {
    std::vector<zekFrameRecord> frames;
    double totalTime = 0.0; // seconds; up to now while the monitor runs
};

// A copy of the frames with the total time up to now.
FrameLog SnapshotFrames();

// The summary of a set of frames (all fields 0 when there is none).
zekRunSummary Summarize(const FrameLog& log);

} // namespace qxkernel

#endif
