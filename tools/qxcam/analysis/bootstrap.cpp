#include "analysis/bootstrap.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/descriptive.h"

namespace {

// Spreads a seed over the generator's state (SplitMix64's finaliser), so
// that neighbouring seeds give unrelated streams.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A sample sorted once, from which resamples are drawn as counts per value:
// the median of a resample is then found by one walk over the counts, with
// nothing moved.
class Resampler {
  public:
    explicit Resampler(const std::vector<double>& sample) : sorted_(sample), count_(sample.size())
    {
        std::sort(sorted_.begin(), sorted_.end());
    }
    double Median(std::mt19937_64& rng)
    {
        const std::size_t n = sorted_.size();
        std::fill(count_.begin(), count_.end(), 0u);
        for (std::size_t k = 0; k < n; ++k)
            ++count_[rng() % n];
        // The values at ranks (n + 1) / 2 and n / 2 + 1 (from 1): the same one
        // for an odd n, the two middle ones for an even n.
        const std::size_t lowRank = (n + 1) / 2, highRank = n / 2 + 1;
        std::size_t seen = 0;
        double low = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (count_[i] == 0)
                continue;
            const std::size_t before = seen;
            seen += count_[i];
            if (before < lowRank && seen >= lowRank)
                low = sorted_[i];
            if (seen >= highRank)
                return (low + sorted_[i]) / 2.0;
        }
        return low;
    }

  private:
    std::vector<double> sorted_;
    std::vector<std::uint32_t> count_;
};

Interval Percentiles(std::vector<double>& replicates, double level)
{
    std::sort(replicates.begin(), replicates.end());
    return {NearestRank(replicates, (1.0 - level) / 2.0),
            NearestRank(replicates, (1.0 + level) / 2.0)};
}

} // namespace

Interval BootstrapRatioOfMedians(const std::vector<double>& base, const std::vector<double>& fresh,
                                 int resamples, std::uint64_t seed, double level)
{
    if (base.empty() || fresh.empty() || resamples < 1)
        return {std::nan(""), std::nan("")};
    std::mt19937_64 rng(Mix(seed));
    Resampler a(base), b(fresh);
    std::vector<double> replicates(static_cast<std::size_t>(resamples));
    for (double& r : replicates) {
        const double baseMedian = a.Median(rng);
        r = b.Median(rng) / baseMedian;
    }
    return Percentiles(replicates, level);
}

Interval BootstrapGroupedMedianRatio(const std::vector<std::vector<double>>& groups, int resamples,
                                     std::uint64_t seed, double level)
{
    std::vector<const std::vector<double>*> kept;
    for (const std::vector<double>& g : groups)
        if (!g.empty())
            kept.push_back(&g);
    if (kept.empty() || resamples < 1)
        return {std::nan(""), std::nan("")};
    std::mt19937_64 rng(Mix(seed));
    std::vector<double> pooled;
    std::vector<double> replicates(static_cast<std::size_t>(resamples));
    for (double& r : replicates) {
        pooled.clear();
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::vector<double>& g = *kept[rng() % kept.size()];
            pooled.insert(pooled.end(), g.begin(), g.end());
        }
        r = std::exp(MedianInPlace(pooled));
    }
    return Percentiles(replicates, level);
}
