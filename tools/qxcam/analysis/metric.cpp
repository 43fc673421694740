/*
 * Computes the figure that stands for a set of frame times, in a bin or over a whole loop, and
 * maps metrics to and from their names. LoopMetric takes a mean from the sum it is given and
 * leaves the other metrics to BinMetric, which checks the frame count before it picks the
 * calculation. The values may come back in another order.
 */
#include "analysis/metric.h"

#include <algorithm>
#include <cmath>

#include "analysis/descriptive.h"
#include "tool_error.h"

namespace {

// The mean of the slowest floor(n / 100) values.
double SlowestPercentMean(std::vector<double>& values)
{
    const std::size_t n = values.size();
    // For 250 values count is 2, and nth_element moves the two longest times to the end without
    // sorting the rest. Below 100 values count would be 0 and the division 0 / 0; the minimum
    // checked in BinMetric keeps such sets out.
    const std::size_t count = n / 100;
    const auto from = values.begin() + static_cast<std::ptrdiff_t>(n - count);
    std::nth_element(values.begin(), from, values.end());
    double sum = 0.0;
    for (auto it = from; it != values.end(); ++it)
        sum += *it;
    return sum / static_cast<double>(count);
}

} // namespace

const char* MetricName(Metric metric)
{
    switch (metric) {
    case Metric::P99:
        return "p99";
    case Metric::Low1:
        return "low1";
    case Metric::Mean:
        return "mean";
    case Metric::Median:
        break;
    }
    return "median";
}

Metric ParseMetric(const std::string& text)
{
    // A metric missing from this list cannot be chosen by name, even if MetricName knows it.
    for (Metric m : {Metric::Median, Metric::P99, Metric::Low1, Metric::Mean})
        if (text == MetricName(m))
            return m;
    Fail("--metric " + text + ": give median, p99, low1 or mean");
}

std::size_t MetricMinFrames(Metric metric)
{
    return metric == Metric::P99 || metric == Metric::Low1 ? kTailFrames : 1;
}

double BinMetric(Metric metric, std::vector<double>& frameMs)
{
    if (frameMs.empty() || frameMs.size() < MetricMinFrames(metric))
        return std::nan("");
    switch (metric) {
    case Metric::P99:
        return NearestRankInPlace(frameMs, 0.99);
    case Metric::Low1:
        return SlowestPercentMean(frameMs);
    case Metric::Mean:
        return Mean(frameMs);
    case Metric::Median:
        break;
    }
    return MedianInPlace(frameMs);
}

Metric OverallMetric(Metric metric)
{
    return metric == Metric::Median ? Metric::Mean : metric;
}

double LoopMetric(Metric metric, std::vector<double>& frameMs, double sum)
{
    if (OverallMetric(metric) == Metric::Mean)
        return frameMs.empty() ? std::nan("") : sum / static_cast<double>(frameMs.size());
    return BinMetric(metric, frameMs);
}

std::string MetricWords(Metric metric, bool overall)
{
    switch (metric) {
    case Metric::P99:
        return "p99 frame time";
    case Metric::Low1:
        return "1 % low frame time";
    case Metric::Mean:
        return "mean frame time";
    case Metric::Median:
        break;
    }
    return overall ? "mean frame time" : "median frame time";
}
