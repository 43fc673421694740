/*
 * Compares knots and measures the straight distances between them, around the closed loop or as
 * running sums along the list.
 */
#include "knot.h"

#include <cmath>
#include <cstring>

bool EndsWithClosingCopy(const KnotList& knots)
{
    return knots.size() >= 2 && std::memcmp(&knots.front(), &knots.back(), sizeof(KnotRecord)) == 0;
}

double ChordLength(const qxVec3& a, const qxVec3& b)
{
    // Widened before subtracting, so that the difference is not rounded to float.
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<double> LoopChordLengths(const KnotList& knots)
{
    std::vector<double> chords;
    // The closing copy starts no segment: for knots A, B, C, A the period is 3 and the chords are
    // AB, BC and CA, the last through (2 + 1) % 3 = 0.
    const std::size_t period = knots.size() > 1 ? knots.size() - 1 : 0;
    for (std::size_t i = 0; i < period; ++i)
        chords.push_back(ChordLength(knots[i].position, knots[(i + 1) % period].position));
    return chords;
}

std::vector<double> ChordDistances(const KnotList& knots)
{
    std::vector<double> distances;
    distances.reserve(knots.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (i > 0)
            sum += ChordLength(knots[i - 1].position, knots[i].position);
        distances.push_back(sum);
    }
    return distances;
}
