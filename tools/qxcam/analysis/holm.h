// Holm's step-down adjustment of p-values for testing several hypotheses
// at once: it holds the chance of any false finding among them to alpha.
#ifndef QXCAM_ANALYSIS_HOLM_H
#define QXCAM_ANALYSIS_HOLM_H

#include <vector>

// With the m p-values sorted ascending, the k-th (from 1) becomes
// min(1, max over j <= k of (m - j + 1) p_(j)); the result is in the input's
// order. NaN entries (hypotheses not tested) stay NaN and do not count in m.
std::vector<double> HolmAdjust(const std::vector<double>& p);

#endif
