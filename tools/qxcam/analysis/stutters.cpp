/*
 * Slides a sorted window of frame times along the run and holds each frame against the window's
 * median, which costs one insertion and at most one removal per frame instead of a new sort.
 */
#include "analysis/stutters.h"

#include <algorithm>

namespace {

// Needs at least one value; the window meets this because frame i has entered before its median is
// taken.
double SortedMedian(const std::vector<double>& sorted)
{
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

} // namespace

std::vector<char> FindStutters(const std::vector<double>& frameMs)
{
    const std::size_t n = frameMs.size();
    const std::size_t half = kStutterHalfWindow;
    std::vector<char> stutter(n, 0);
    std::vector<double> window;
    window.reserve(2 * half + 1);
    std::size_t next = 0; // the next frame to enter the window
    for (std::size_t i = 0; i < n; ++i) {
        while (next < n && next <= i + half) {
            window.insert(std::upper_bound(window.begin(), window.end(), frameMs[next]),
                          frameMs[next]);
            ++next;
        }
        // With a half window of 15, frame 0 leaves at i = 16. Its value is still in the window,
        // and among equal values it does not matter which one goes.
        if (i > half) {
            const double leaving = frameMs[i - half - 1];
            window.erase(std::lower_bound(window.begin(), window.end(), leaving));
        }
        stutter[i] = frameMs[i] > kStutterFactor * SortedMedian(window) ? 1 : 0;
    }
    return stutter;
}
