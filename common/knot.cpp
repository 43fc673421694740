#include "knot.h"

#include <cmath>
#include <cstring>

bool EndsWithClosingCopy(const KnotList& knots)
{
    return knots.size() >= 2 && std::memcmp(&knots.front(), &knots.back(), sizeof(KnotRecord)) == 0;
}

std::vector<double> ChordDistances(const KnotList& knots)
{
    std::vector<double> distances;
    distances.reserve(knots.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (i > 0) {
            const qxVec3& a = knots[i - 1].position;
            const qxVec3& b = knots[i].position;
            const double dx = static_cast<double>(b.x) - a.x;
            const double dy = static_cast<double>(b.y) - a.y;
            const double dz = static_cast<double>(b.z) - a.z;
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        distances.push_back(sum);
    }
    return distances;
}
