// Stutters: frames that take far longer than the frames around them.
#ifndef QXCAM_ANALYSIS_STUTTERS_H
#define QXCAM_ANALYSIS_STUTTERS_H

#include <cstddef>
#include <vector>

// A frame is a stutter when it takes more than kStutterFactor times the
// median of the frames in its window: the kStutterHalfWindow frames before
// it, itself and the kStutterHalfWindow after it (fewer at the ends of the
// run; the median of an even count is the mean of the middle two). Being
// part of its own window, one long frame among short ones still stands out,
// while a slow stretch of many frames does not.
constexpr int kStutterHalfWindow = 15;
constexpr double kStutterFactor = 2.0;

// One flag per frame (1 for a stutter). Linear in the frames, and one
// comparison for most of them: a frame within twice a lower bound of its
// window's median (the least frame time near it) is no stutter, and only
// the others are counted against their window.
std::vector<char> FindStutters(const std::vector<double>& frameMs);

// The flags of the first `frames` frames only (fewer when the run is
// shorter), each as the whole run gives it: for a rule that looks at the
// start of a run alone.
std::vector<char> FindStutters(const std::vector<double>& frameMs, std::size_t frames);

#endif
