/*
 * Compares the first and last knot byte for byte, so 0.0 and -0.0 count as different.
 */
#include "knot.h"

#include <cstring>

bool EndsWithClosingCopy(const KnotList& knots)
{
    return knots.size() >= 2 && std::memcmp(&knots.front(), &knots.back(), sizeof(KnotRecord)) == 0;
}
