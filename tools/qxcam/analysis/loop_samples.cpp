/*
 * Sorts the placed frames into (loop, bin) groups and walks them once, taking a median per group
 * and a mean per loop. The running totals belong to the loop at the back of samples, so closeLoop
 * must run before they are reset for the next one.
 */
#include "analysis/loop_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "analysis/descriptive.h"

std::vector<LoopSample> SampleLoops(const AnalysedRun& run, const PathBins& bins,
                                    std::size_t runIndex)
{
    const std::vector<double>& ms = run.data->columns.frameMs;
    const Placement& place = run.place;
    const std::uint64_t binCount = bins.bins.size();
    // (loop, bin) as one key; frames flown in order come sorted by it.
    std::vector<std::pair<std::uint64_t, double>> keyed;
    keyed.reserve(ms.size());
    // A negative bin marks a frame without a place; skipping it also keeps the unsigned casts
    // valid.
    for (std::size_t i = 0; i < ms.size(); ++i)
        if (place.bin[i] >= 0)
            keyed.emplace_back(static_cast<std::uint64_t>(place.loop[i]) * binCount +
                                   static_cast<std::uint64_t>(place.bin[i]),
                               ms[i]);
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The check is linear, so the sort is paid for only when frames are out of order.
    if (!std::is_sorted(keyed.begin(), keyed.end(), byKey))
        std::stable_sort(keyed.begin(), keyed.end(), byKey);

    std::vector<LoopSample> samples;
    std::vector<double> group;
    double loopSum = 0.0, covered = 0.0;
    std::size_t loopFrames = 0;
    auto closeLoop = [&]() {
        LoopSample& s = samples.back();
        // The mean is over frames, not bins. With a loop of 1000 units, bins covering 900 suffice;
        // 899 give NaN.
        s.meanMs = covered >= kCompleteLoopShare * bins.loopLength
                       ? loopSum / static_cast<double>(loopFrames)
                       : std::nan("");
    };
    for (std::size_t i = 0; i < keyed.size();) {
        const std::uint64_t key = keyed[i].first;
        // With 10 bins, loop 2 and bin 3 make key 23, which splits back into 2 and 3.
        const int loop = static_cast<int>(key / binCount);
        const std::size_t bin = static_cast<std::size_t>(key % binCount);
        if (samples.empty() || samples.back().loop != loop) {
            if (!samples.empty())
                closeLoop();
            LoopSample s;
            s.run = runIndex;
            s.loop = loop;
            s.binMedianMs.assign(bins.bins.size(), std::nan(""));
            samples.push_back(std::move(s));
            loopSum = 0.0;
            covered = 0.0;
            loopFrames = 0;
        }
        group.clear();
        for (; i < keyed.size() && keyed[i].first == key; ++i) {
            group.push_back(keyed[i].second);
            loopSum += keyed[i].second;
        }
        loopFrames += group.size();
        // Counts the bin's full length once, however few frames fell in it.
        covered += bins.bins[bin].to - bins.bins[bin].from;
        samples.back().binMedianMs[bin] = MedianInPlace(group);
    }
    // No later loop follows to close the last one.
    if (!samples.empty())
        closeLoop();
    return samples;
}
