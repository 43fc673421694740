// The Mann-Whitney U test of whether two samples come from one
// distribution, two-sided and distribution-free, its p exact for small
// samples without ties. Its statistic over n m is the probability that a
// value of x exceeds one of y (ties half): the effect size the comparisons
// give.
#ifndef QXCAM_ANALYSIS_RANK_TESTS_H
#define QXCAM_ANALYSIS_RANK_TESTS_H

#include <cstddef>
#include <vector>

struct TestResult {
    double statistic = 0.0;
    double p = 1.0;
    bool exact = false; // p from the exact distribution, not an approximation
};

// The two-sided p of a standard normal statistic z >= 0: 2 P(Z > z), at
// most 1.
double NormalTwoSided(double z);

// Mann-Whitney U. The statistic is U of x: the pairs (x_i, y_j) with
// x_i > y_j, a tie counting one half. p comes from the exact distribution of
// U when no value occurs twice and n * m <= 2500; otherwise from the normal
// approximation with the tie correction of the variance and a continuity
// correction of 0.5. An empty sample gives p = 1.
TestResult MannWhitneyU(const std::vector<double>& x, const std::vector<double>& y);

#endif
