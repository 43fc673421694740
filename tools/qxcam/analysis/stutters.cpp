#include "analysis/stutters.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kHalf = kStutterHalfWindow;
constexpr std::size_t kWindow = 2 * kHalf + 1;
// The median of a whole window is its (kHalf + 1)-th smallest frame time.
constexpr std::size_t kMedianRank = kHalf + 1;
// The frames a block of the lower bound below holds.
constexpr std::size_t kBlock = 16;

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
    return FindStutters(ms, ms.size());
}

std::vector<char> FindStutters(const std::vector<double>& ms, std::size_t frames)
{
    const std::size_t n = ms.size();
    frames = std::min(frames, n);
    std::vector<char> stutter(frames, 0);
    if (n < kWindow) {
        for (std::size_t i = 0; i < frames; ++i)
            stutter[i] = StutterInShortWindow(ms, i) ? 1 : 0;
        return stutter;
    }
    for (std::size_t i = 0; i < kHalf && i < frames; ++i)
        stutter[i] = StutterInShortWindow(ms, i) ? 1 : 0;
    for (std::size_t i = n - kHalf; i < frames; ++i)
        stutter[i] = StutterInShortWindow(ms, i) ? 1 : 0;
    // A lower bound of a whole window's median: the least frame time of the
    // blocks of kBlock frames the window touches, which hold every frame of
    // it. A frame within twice that is within twice the median.
    const std::size_t last = std::min(frames, n - kHalf); // the whole windows end here
    if (last <= kHalf)
        return stutter;
    const std::size_t blocks = (last + kHalf + kBlock - 1) / kBlock;
    std::vector<double> least(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t from = b * kBlock;
        const std::size_t to = std::min(n, from + kBlock);
        double m = ms[from];
        for (std::size_t k = from + 1; k < to; ++k)
            m = ms[k] < m ? ms[k] : m;
        least[b] = m;
    }
    for (std::size_t i = kHalf; i < last; ++i) {
        const std::size_t lo = (i - kHalf) / kBlock;
        const std::size_t hi = (i + kHalf) / kBlock;
        double bound = least[lo];
        for (std::size_t b = lo + 1; b <= hi; ++b)
            bound = least[b] < bound ? least[b] : bound;
        if (ms[i] <= 2.0 * bound)
            continue; // within twice the median, whatever it is
        stutter[i] = StutterInWholeWindow(ms, i) ? 1 : 0;
    }
    return stutter;
}
