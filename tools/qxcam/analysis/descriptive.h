// Plain summaries of a sample of numbers. An empty sample gives NaN.
#ifndef QXCAM_ANALYSIS_DESCRIPTIVE_H
#define QXCAM_ANALYSIS_DESCRIPTIVE_H

#include <cstddef>
#include <vector>

// The median; for an even count the mean of the two middle values. The
// values are reordered (linear time).
double MedianInPlace(std::vector<double>& values);
double MedianInPlace(double* values, std::size_t n);
double Median(std::vector<double> values);

// The nearest-rank percentile of values sorted in ascending order: the
// value at rank ceil(q * n), at least rank 1 (q from 0 to 1).
double NearestRank(const std::vector<double>& sorted, double q);

// The index (from 0) of that rank in n values.
std::size_t NearestRankIndex(std::size_t n, double q);

// The same percentile of values in any order, which are reordered (linear
// time).
double NearestRankInPlace(std::vector<double>& values, double q);
double NearestRankInPlace(double* values, std::size_t n, double q);

double Mean(const std::vector<double>& values);

// The sample variance (n - 1 in the denominator); NaN below two values.
double Variance(const std::vector<double>& values);

// The sample standard deviation, the root of Variance; NaN below two
// values.
double StandardDeviation(const std::vector<double>& values);

// The variance of two samples about their own means, pooled: their squares
// over n_a + n_b - 2 (a sample of one value adds no square). NaN below
// three values in all.
double PooledVariance(const std::vector<double>& a, const std::vector<double>& b);

#endif
