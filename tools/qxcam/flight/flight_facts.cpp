/*
 * Gathers the facts of a loaded flight from two sources: the stored knots give the bounds, the
 * closing test and the turn angles, while the rolls come from flying the camera past the knots.
 * GatherFacts needs the flight's path still loaded in the camera. It leaves the camera playing,
 * with its bank, speed and loop count changed.
 */
#include "flight/flight_facts.h"

#include <algorithm>
#include <cmath>

#include "flight/flight_samples.h"
#include "flight/view_math.h"

namespace {

double TurnDegrees(const KnotList& knots, std::size_t i)
{
    // Loop period: the last knot is the closing copy of the first.
    const std::size_t period = knots.size() - 1;
    if (period < 1)
        return std::nan("");
    // With four stored knots the period is 3: knot 0 has neighbours 2 and 1, and knot 3, the
    // closing copy, wraps to 0 and gets the same angle.
    const std::size_t at = i % period;
    const std::size_t prev = at == 0 ? period - 1 : at - 1;
    const std::size_t next = (at + 1) % period;
    const Vec3d p = ToVec3d(knots[at].position);
    const Vec3d a = ToVec3d(knots[prev].position);
    const Vec3d b = ToVec3d(knots[next].position);
    const Vec3d in{p.x - a.x, p.y - a.y, p.z - a.z};
    const Vec3d out{b.x - p.x, b.y - p.y, b.z - p.z};
    if (Length(in) == 0.0 || Length(out) == 0.0)
        return std::nan("");
    // Rounding can push the cosine of two parallel chords just past 1, where acos would return NaN
    // instead of 0 degrees.
    const double cosine = std::clamp(Dot(Normalized(in), Normalized(out)), -1.0, 1.0);
    return std::acos(cosine) * kDegreesPerRadian;
}

} // namespace

FlightFacts GatherFacts(const Flight& flight, float bank)
{
    FlightFacts facts;
    facts.length = flight.length;
    const KnotList& knots = flight.knots;
    facts.closed = EndsWithClosingCopy(knots);
    if (!knots.empty()) {
        facts.hasBounds = true;
        facts.boundsMin = facts.boundsMax = knots.front().position;
        for (const KnotRecord& k : knots) {
            facts.boundsMin = {std::min(facts.boundsMin.x, k.position.x),
                               std::min(facts.boundsMin.y, k.position.y),
                               std::min(facts.boundsMin.z, k.position.z)};
            facts.boundsMax = {std::max(facts.boundsMax.x, k.position.x),
                               std::max(facts.boundsMax.y, k.position.y),
                               std::max(facts.boundsMax.z, k.position.z)};
        }
    }

    // The bank must be set before sampling, since the rolls are read from the sampled view
    // matrices.
    ApplyBank(bank);
    const std::vector<double> at(flight.knotDistance.begin(), flight.knotDistance.end());
    // Samples come back in the order of the distances, so samples[i] below belongs to knot i.
    const std::vector<FlightSample> samples = SampleAtDistances(at);
    for (std::size_t i = 0; i < knots.size(); ++i) {
        KnotFacts k;
        k.knot = knots[i];
        k.distance = flight.knotDistance[i];
        k.turnDegrees = TurnDegrees(knots, i);
        k.rollDegrees = RollDegrees(BasisFromView(samples[i].view));
        facts.knots.push_back(k);
    }
    return facts;
}
