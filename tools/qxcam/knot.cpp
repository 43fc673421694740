#include "knot.h"

#include <cstring>

bool SameKnot(const KnotRecord& a, const KnotRecord& b)
{
    // Bit for bit, as the closing copy is made.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
