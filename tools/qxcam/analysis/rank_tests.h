// Two-sample rank tests of whether two samples come from one distribution,
// two-sided. Both are distribution-free; their p-values are exact for
// small samples without ties.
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

// Kolmogorov-Smirnov. The statistic is D, the largest gap between the two
// empirical distribution functions (tied values step together). p is exact
// (the lattice paths that leave the band |i/n - j/m| < D, counted) when
// n * m <= 1000000; beyond, the Kolmogorov limit KolmogorovQ at
// (sqrt(e) + 0.12 + 0.11 / sqrt(e)) * D with e = n m / (n + m). An empty
// sample gives p = 1.
TestResult KolmogorovSmirnov(const std::vector<double>& x, const std::vector<double>& y);

// P(K > lambda) for the Kolmogorov distribution: 1 at lambda <= 0, falling
// to 0.
double KolmogorovQ(double lambda);

// The smaller p of the two tests.
double RankTestP(const std::vector<double>& x, const std::vector<double>& y);

// The smallest p RankTestP can give for samples of n and m values: that of
// two samples that do not overlap at all. 1 when either is empty.
double SmallestRankTestP(std::size_t n, std::size_t m);

#endif
