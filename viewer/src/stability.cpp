/*
 * Sums measured frame times per loop, and LoopStability then treats each loop's mean as one sample
 * for a confidence interval. Separately, recorded frames are counted per loop and segment, and the
 * thinnest count is turned into a speed that would give enough frames. Where nothing can be said,
 * the results keep a marker: an infinite width or a count of -1.
 */
#include "stability.h"

#include <cmath>
#include <limits>

#include <boost/math/distributions/students_t.hpp>

Stability LoopStability(const std::vector<double>& loopMeansMs)
{
    Stability s;
    s.loops = static_cast<int>(loopMeansMs.size());
    s.halfWidthPct = std::numeric_limits<double>::infinity();
    if (loopMeansMs.empty())
        return s;
    double sum = 0.0;
    for (double m : loopMeansMs)
        sum += m;
    s.meanMs = sum / s.loops;
    // One mean has no spread, and a mean of zero or NaN cannot be divided by, so the width stays
    // infinite.
    if (s.loops < 2 || !(s.meanMs > 0.0))
        return s;
    double squares = 0.0;
    for (double m : loopMeansMs)
        squares += (m - s.meanMs) * (m - s.meanMs);
    const double deviation = std::sqrt(squares / (s.loops - 1));
    const boost::math::students_t t(s.loops - 1);
    // Means of 10 and 12 ms give a deviation of 1.414, a quantile of 12.706 and a half width of
    // 12.706 ms, or 115.5% of 11.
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
    // Leaving out empty loops shifts later means down, so an index here is not a loop number.
    for (std::size_t i = 0; i < sums_.size() && static_cast<int>(i) < loops; ++i)
        if (counts_[i] > 0)
            means.push_back(sums_[i] / static_cast<double>(counts_[i]));
    return means;
}

SegmentFrames FewestSegmentFrames(const std::vector<ViewerFrame>& frames, int loopsFlown,
                                  const PathSegments& segments)
{
    SegmentFrames fewest;
    const std::size_t count = segments.chordLengths.size();
    if (loopsFlown < 1 || count == 0)
        return fewest;
    // One row of `count` segments per loop: with 5 segments, loop 2 and segment 3 share index 13.
    std::vector<long> perLoop(static_cast<std::size_t>(loopsFlown) * count, 0);
    for (const ViewerFrame& f : frames)
        if (f.sample.loop >= 0 && f.sample.loop < loopsFlown && f.sample.segment >= 0 &&
            static_cast<std::size_t>(f.sample.segment) < count)
            ++perLoop[static_cast<std::size_t>(f.sample.loop) * count +
                      static_cast<std::size_t>(f.sample.segment)];
    for (int loop = 0; loop < loopsFlown; ++loop)
        for (std::size_t s = 0; s < count; ++s) {
            const long n = perLoop[static_cast<std::size_t>(loop) * count + s];
            // The strict comparison keeps the earliest loop and segment on a tie.
            if (segments.chordLengths[s] > 0.0 && (fewest.fewest < 0 || n < fewest.fewest)) {
                fewest.fewest = n;
                fewest.segment = static_cast<int>(s);
                fewest.loop = loop;
            }
        }
    return fewest;
}

double SpeedForFrames(const SegmentFrames& fewest, double speed, long wanted)
{
    if (fewest.fewest < 0 || wanted < 1)
        return speed;
    // A segment crossed without a frame had less than one.
    const double had = fewest.fewest > 0 ? static_cast<double>(fewest.fewest) : 0.5;
    const double exact = speed * had / static_cast<double>(wanted);
    const double step = std::pow(10.0, std::floor(std::log10(exact)) - 1.0);
    // Speed 1 with 7 frames where 30 are wanted gives 0.2333, a step of 0.01 and so 0.23; the 1e-9
    // keeps a whole quotient from being floored one lower by rounding.
    return std::floor(exact / step + 1e-9) * step;
}
