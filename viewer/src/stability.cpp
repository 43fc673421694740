/*
 * Sums frame times per camera loop in LoopTimes, whose MeansMs feeds LoopStability, which turns
 * the spread of those means into a relative confidence interval.
 */
#include "stability.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/students_t.hpp>

Stability LoopStability(const std::vector<double>& loopMeansMs)
{
    Stability s;
    s.loops = static_cast<int>(loopMeansMs.size());
    // Infinity stands until an interval can be computed, so too little data never passes for
    // stable.
    s.halfWidthPct = std::numeric_limits<double>::infinity();
    if (loopMeansMs.empty())
        return s;
    double sum = 0.0;
    for (double m : loopMeansMs)
        sum += m;
    s.meanMs = sum / s.loops;
    // One mean has no spread, and a mean that is zero, negative or NaN cannot be divided by.
    if (s.loops < 2 || !(s.meanMs > 0.0))
        return s;
    double squares = 0.0;
    for (double m : loopMeansMs)
        squares += (m - s.meanMs) * (m - s.meanMs);
    const double deviation = std::sqrt(squares / (s.loops - 1));
    const boost::math::students_t t(s.loops - 1);
    // The 0.975 quantile leaves 2.5% in each tail. Means of 10 and 12 give 12.71 * 1.414 / 1.414 =
    // 12.71 ms, or 116% of 11.
    const double halfWidth =
        boost::math::quantile(t, 0.975) * deviation / std::sqrt(static_cast<double>(s.loops));
    s.halfWidthPct = halfWidth / s.meanMs * 100.0;
    return s;
}

bool LoopTimes::OnFrame(const FrameInfo& frame, std::string&)
{
    if (!frame.measured || frame.sample.loop < 0)
        return true;
    const std::size_t loop = static_cast<std::size_t>(frame.sample.loop);
    // Skipped loops get zero counts, which MeansMs leaves out.
    if (loop >= sums_.size()) {
        sums_.resize(loop + 1, 0.0);
        counts_.resize(loop + 1, 0);
    }
    sums_[loop] += frame.seconds * 1000.0;
    ++counts_[loop];
    return true;
}

std::vector<double> LoopTimes::MeansMs(int loops) const
{
    std::vector<double> means;
    for (std::size_t i = 0; i < sums_.size() && static_cast<int>(i) < loops; ++i)
        if (counts_[i] > 0)
            means.push_back(sums_[i] / static_cast<double>(counts_[i]));
    return means;
}
