// Student's t on the summaries of independent units (runs, or pairs of
// runs), the intervals for a ratio made of them, and the one-way analysis
// of variance that tells whether units differ beyond their members: the one
// t distribution of compare, ab and the run history.
//
// Every p is two-sided and every interval two-sided at `level` (0.95 for a
// 95 % interval). A spread of exactly 0 is taken at its word: the estimate
// is then known exactly (p 0 or 1, an interval of one point), which only
// identical figures give.
#ifndef QXCAM_ANALYSIS_STUDENT_T_H
#define QXCAM_ANALYSIS_STUDENT_T_H

#include <vector>

struct Interval {
    double lo;
    double hi;
};

struct TTest {
    double estimate = 0.0; // the difference of means (or the mean)
    double se = 0.0;       // its standard error
    double df = 0.0;       // degrees of freedom
    double p = 1.0;
    Interval ci{0.0, 0.0}; // estimate -+ t * se
};

// The t with P(T > t) = upper for `df` degrees of freedom; df may be any
// value above 0 (Welch's are not whole) and `upper` as small as 1e-300.
double TQuantile(double df, double upper);

// 2 P(T > |t|).
double TTwoSidedP(double t, double df);

// Welch's test of mean(b) - mean(a) for two independent samples of at
// least two values each (NaN figures otherwise), with the
// Welch-Satterthwaite degrees of freedom.
TTest WelchTest(const std::vector<double>& a, const std::vector<double>& b, double level);

// Student's two-sample test of mean(b) - mean(a) with the variance pooled
// (n_a + n_b - 2 degrees of freedom), for samples whose spread may be taken
// as one, such as the runs either side of a level change in one series; at
// least two values each (NaN figures otherwise).
TTest PooledTest(const std::vector<double>& a, const std::vector<double>& b, double level);

// The one-sample test of mean(d) against 0, n - 1 degrees of freedom; NaN
// figures below two values.
TTest OneSampleTest(const std::vector<double>& d, double level);

// Fieller's interval for the ratio of two means, new / base: every rho
// with (mNew - rho mBase)^2 <= t^2 (vNew - 2 rho cov + rho^2 vBase), where
// vNew, vBase and cov are the variances and the covariance of the two
// means and t the quantile of the interval. Ratios of frame times are not
// negative, so the set is cut to [0, inf]; it is unbounded above when the
// base mean is not clearly above 0, and +inf alone when every ratio would
// need a base of 0.
Interval FiellerInterval(double mNew, double mBase, double vNew, double vBase, double cov,
                         double t);

// One-way analysis of variance of groups (units and the values of their
// members). Groups without a value are passed over; F and p are NaN below
// two groups or without a value to spare within them.
struct OneWay {
    double between = 0.0; // mean square between the groups
    double within = 0.0;  // mean square within them
    double dfBetween = 0.0, dfWithin = 0.0;
    double f = 0.0;
    double p = 1.0;
};
OneWay OneWayAnova(const std::vector<std::vector<double>>& groups);

#endif
