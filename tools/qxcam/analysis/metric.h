// What compare and ab compare in each loop: one figure of the loop's frames
// in each bin of the path, and one of all its frames for the overall.
//
//   median  the median frame time (the mean of the middle two for an even
//           count); overall, the loop's mean frame time (its length in time
//           over its frames, what an average FPS is made of)
//   p99     the 99th percentile frame time by nearest rank, the frame at rank
//           ceil(0.99 n), as the kernel takes it
//   low1    the kernel's 1 % low as a frame time: the mean time of the
//           slowest floor(n / 100) frames (1000 over it is the 1 % low FPS)
//   mean    the mean frame time
//
// p99 and low1 need at least kTailFrames frames: with fewer, the nearest
// rank is the longest frame and the slowest 1 % is no frame at all, so such
// a loop gives no figure there (NaN) and counts for the bin as a loop that
// did not reach it.
#ifndef QXCAM_ANALYSIS_METRIC_H
#define QXCAM_ANALYSIS_METRIC_H

#include <cstddef>
#include <string>
#include <vector>

enum class Metric { Median, P99, Low1, Mean };

constexpr std::size_t kTailFrames = 100;

// "median", "p99", "low1", "mean".
const char* MetricName(Metric metric);

// One of the names above; throws ToolError("--metric TEXT: ...") otherwise.
Metric ParseMetric(const std::string& text);

// The least frames a loop needs in a bin for the metric (1 or kTailFrames).
std::size_t MetricMinFrames(Metric metric);

// The metric of the frame times of one loop in one bin; NaN below
// MetricMinFrames. The values are reordered (linear time).
double BinMetric(Metric metric, std::vector<double>& frameMs);

// The metric whose figure a loop's overall is for `metric`: the mean frame
// time for median and mean, else the metric itself.
Metric OverallMetric(Metric metric);

// The metric over all the frames of a loop, for the overall: the figure of
// OverallMetric, as BinMetric takes it. `sum` is the frames' times summed.
double LoopMetric(Metric metric, std::vector<double>& frameMs, double sum);

// What a figure is, in a few words for the tables: "median frame time".
std::string MetricWords(Metric metric, bool overall);

#endif
