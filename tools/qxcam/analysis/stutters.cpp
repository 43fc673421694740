#include "analysis/stutters.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kHalf = kStutterHalfWindow;
constexpr std::size_t kWindow = 2 * kHalf + 1;
// The median of a whole window is its (kHalf + 1)-th smallest frame time.
constexpr std::size_t kMedianRank = kHalf + 1;
// How often the bound is made anew, in frames.
constexpr std::size_t kBoundPeriod = 8;

static_assert(kStutterFactor == 2.0, "the window tests double a frame time, which is exact");

// The rule itself, for a window cut short by an end of the run.
bool StutterInShortWindow(const std::vector<double>& ms, std::size_t i)
{
    const std::size_t from = i > kHalf ? i - kHalf : 0;
    const std::size_t to = std::min(ms.size(), i + kHalf + 1);
    std::array<double, kWindow> window{};
    const std::size_t n = to - from;
    std::copy(ms.begin() + static_cast<std::ptrdiff_t>(from),
              ms.begin() + static_cast<std::ptrdiff_t>(to), window.begin());
    std::sort(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(n));
    const double median = n % 2 == 1 ? window[n / 2] : (window[n / 2 - 1] + window[n / 2]) / 2.0;
    return ms[i] > kStutterFactor * median;
}

// A whole window: the frame is a stutter when its time exceeds twice the
// window's median, that is when at least kMedianRank of the window's frames
// are below half of it. Doubling is exact (and monotone where it
// overflows), so comparing against 2x gives the rule's answer bit for bit.
bool StutterInWholeWindow(const std::vector<double>& ms, std::size_t i)
{
    const double t = ms[i];
    std::size_t below = 0;
    for (std::size_t k = i - kHalf; k <= i + kHalf; ++k)
        below += t > 2.0 * ms[k] ? 1 : 0;
    return below >= kMedianRank;
}

} // namespace

std::vector<char> FindStutters(const std::vector<double>& ms)
{
    const std::size_t n = ms.size();
    std::vector<char> stutter(n, 0);
    if (n < kWindow) {
        for (std::size_t i = 0; i < n; ++i)
            stutter[i] = StutterInShortWindow(ms, i) ? 1 : 0;
        return stutter;
    }
    for (std::size_t i = 0; i < kHalf; ++i) {
        stutter[i] = StutterInShortWindow(ms, i) ? 1 : 0;
        stutter[n - 1 - i] = StutterInShortWindow(ms, n - 1 - i) ? 1 : 0;
    }
    // A lower bound of the median of whole windows. Moving a window by s
    // frames swaps s of its frames, which lowers its r-th smallest below at
    // most the (r - s)-th smallest of the window it started from. So the
    // sorted lower half of window j bounds the medians of windows j to
    // j + kBoundPeriod - 1 from below.
    std::array<double, kWindow> sorted{};
    std::size_t boundFrom = 0;
    for (std::size_t i = kHalf; i + kHalf < n; ++i) {
        const std::size_t shift = (i - kHalf) % kBoundPeriod;
        if (shift == 0) {
            std::copy(ms.begin() + static_cast<std::ptrdiff_t>(i - kHalf),
                      ms.begin() + static_cast<std::ptrdiff_t>(i + kHalf + 1), sorted.begin());
            std::partial_sort(sorted.begin(), sorted.begin() + kMedianRank, sorted.end());
            boundFrom = i;
        }
        const double bound = sorted[kMedianRank - 1 - (i - boundFrom)];
        if (ms[i] <= 2.0 * bound)
            continue; // within twice the median, whatever it is
        stutter[i] = StutterInWholeWindow(ms, i) ? 1 : 0;
    }
    return stutter;
}
