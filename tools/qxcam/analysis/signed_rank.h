// The Wilcoxon signed-rank test of paired differences against a median of
// 0, two-sided.
#ifndef QXCAM_ANALYSIS_SIGNED_RANK_H
#define QXCAM_ANALYSIS_SIGNED_RANK_H

#include <cstddef>
#include <vector>

#include "analysis/rank_tests.h"

// Differences of exactly 0 are dropped first. The statistic is T+, the sum
// of the ranks of |d| (ties given their mean rank) over the positive
// differences. p comes from the exact distribution of T+ when no |d|
// occurs twice and at most 400 differences remain; otherwise from the
// normal approximation with the tie correction of the variance, without a
// continuity correction. With no difference left, p = 1.
TestResult WilcoxonSignedRank(const std::vector<double>& differences);

// The smallest p the test can give for n differences: that of n distinct
// differences of one sign. 1 for n = 0.
double SmallestSignedRankP(std::size_t n);

#endif
