/*
 * Sorts indices of the non-NaN p-values rather than the values, so each result can be written back
 * to its input place.
 */
#include "analysis/holm.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<double> HolmAdjust(const std::vector<double>& p)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i]))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), std::nan(""));
    const double m = static_cast<double>(order.size());
    double running = 0.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // For 0.01, 0.03, 0.04 the products are 0.03, 0.06, 0.04; the running maximum lifts the
        // last to 0.06.
        running = std::max(running, (m - static_cast<double>(k)) * p[order[k]]);
        adjusted[order[k]] = std::min(1.0, running);
    }
    return adjusted;
}
