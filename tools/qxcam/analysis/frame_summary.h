// The figures of a set of frame times, as `qxcam report` gives them.
//
// - median: for an even count the mean of the two middle frame times, as
//   the kernel takes it;
// - p99, p99.9: nearest rank, the frame time at rank ceil(q * frames);
// - P1 and P0.1 FPS: 1000 / p99 and 1000 / p99.9, the rate of the 99th
//   and 99.9th percentile frame;
// - 1% and 0.1% low FPS, as the kernel defines them: the average rate of
//   the slowest floor(frames / 100) (or / 1000) frames, at least one: their
//   count over the sum of their times. They are lower than P1 and P0.1,
//   since they average the frames beyond those percentiles.
#ifndef QXCAM_ANALYSIS_FRAME_SUMMARY_H
#define QXCAM_ANALYSIS_FRAME_SUMMARY_H

#include <cstddef>
#include <vector>

struct FrameSummary {
    std::size_t frames = 0;
    double seconds = 0.0; // the frame times summed
    double averageFps = 0.0;
    double medianMs = 0.0;
    double p99Ms = 0.0;
    double p999Ms = 0.0;
    double p1Fps = 0.0;
    double p01Fps = 0.0;
    double low1Fps = 0.0;
    double low01Fps = 0.0;
    double longestMs = 0.0;
    std::size_t stutters = 0;
};

// `frameMs` is reordered. All figures 0 for no frame; a rate whose time is
// 0 is 0. Linear in the frames: only the slowest 1 % are sorted.
FrameSummary SummarizeFrames(std::vector<double>& frameMs, std::size_t stutters);
FrameSummary SummarizeFrames(double* frameMs, std::size_t n, std::size_t stutters);

// 1000 / ms, or 0 for a time of 0.
double FpsOf(double ms);

#endif
