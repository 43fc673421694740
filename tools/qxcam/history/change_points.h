// Change points of a benchmark's level over commits: E-divisive means
// (Matteson and James 2014) as Otava uses it, with a t-test for the
// significance and hierarchical splitting.
//
// A series is a sequence of points (commits, in order), each holding the
// values of its runs (the logarithms of the runs' levels): the runs of a
// commit are its replicates, and a split never parts them. The values of
// the points are taken in order as one sample of N values.
//
// - The split of a stretch of points is the candidate (a boundary between
//   two of its points that leaves at least kMinRunsASide values a side)
//   with the largest divergence Q (below).
// - Its significance is Student's two-sided t-test with the variance pooled
//   (PooledTest of student_t.h) of the values either side, its p
//   multiplied by the number of candidates the split was chosen among
//   (Bonferroni), at most 1: whatever the way the split was chosen, a
//   stretch with no change in it is then split with a chance of at most
//   the level it is tested at.
// - A split whose p is below the level cuts the stretch in two, and each
//   part is split in turn at the same level, until no part splits.
// - Each change's size is taken between its neighbours: the values from the
//   change before it (or the start) against those up to the change after
//   it (or the end), with the t-test's 95 % interval.
#ifndef QXCAM_HISTORY_CHANGE_POINTS_H
#define QXCAM_HISTORY_CHANGE_POINTS_H

#include <cstddef>
#include <limits>
#include <vector>

using SeriesPoints = std::vector<std::vector<double>>;

// Both sides of a split hold at least this many values: the t-test needs a
// variance a side, the divergence a pair.
constexpr std::size_t kMinRunsASide = 2;

// E-divisive's divergence, with exponent 1, of the values split before each
// position k of `splits` (values[0..k) on one side, values[k..N) on the
// other; m = k and n = N - k, both at least 2):
//
//   Q(k) = m n / (m + n) * ( 2 / (m n) * sum |x_i - y_j|
//                            - 1 / C(m, 2) * sum over i < i' of |x_i - x_i'|
//                            - 1 / C(n, 2) * sum over j < j' of |y_j - y_j'| )
//
// O(N log N) for all the splits together.
std::vector<double> Divergence(const std::vector<double>& values,
                               const std::vector<std::size_t>& splits);

struct Split {
    std::size_t point = 0;                               // the first point of the second part
    std::size_t candidates = 0;                          // 0: the stretch cannot be split
    double p = std::numeric_limits<double>::quiet_NaN(); // NaN without a candidate
};

// The split of points [from, to) (see above).
Split BestSplit(const SeriesPoints& points, std::size_t from, std::size_t to);

struct LevelChange {
    std::size_t point = 0; // the first point at the new level
    double p = 1.0;        // the p of the split that found it
    // exp of the difference of the mean values after and before, with the
    // t-test's 95 % interval, and exp of the two means.
    double ratio = 1.0, lo = 1.0, hi = 1.0;
    double before = 0.0, after = 0.0;
    std::size_t runsBefore = 0, runsAfter = 0;
};

// Every change the splitting finds at `level`, in the order of the points.
std::vector<LevelChange> FindLevelChanges(const SeriesPoints& points, double level);

#endif
