// Samples behind the reference values of the statistics tests. Long samples
// are made by a rotation (fractional parts of i * a), which Python's
// math.fmod reproduces bit for bit, so the values computed with SciPy hold
// for exactly these numbers.
#ifndef QXCAM_TESTS_ANALYSIS_REFERENCE_SAMPLES_H
#define QXCAM_TESTS_ANALYSIS_REFERENCE_SAMPLES_H

#include <cmath>
#include <vector>

// fmod(i * a, 1) + offset for i = 1..n.
inline std::vector<double> Rotation(int n, double a, double offset = 0.0)
{
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(std::fmod(i * a, 1.0) + offset);
    return v;
}

// Relative tolerance against a value SciPy printed with 17 digits.
constexpr double kReferenceTolerance = 1e-9;

#endif
