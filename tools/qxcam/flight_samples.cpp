#include "flight_samples.h"

#include <cstdint>
#include <limits>

#include "tool_error.h"

namespace {

void Check(qxResult result, const char* what)
{
    if (result != S_OK)
        Fail(std::string("the camera library refused ") + what);
}

} // namespace

std::vector<FlightSample> SampleAtDistances(const std::vector<double>& distances)
{
    // Speed 1 makes each step a distance; the run must not end (it would
    // print its report and rewind) however far the samples go.
    if (quorFlyCam_GetState() == FC_PLAYING)
        Check(quorFlyCam_Pause(), "to pause");
    Check(quorFlyCam_SetSpeed(1.0f), "the speed");
    Check(quorFlyCam_SetNumLoops(std::numeric_limits<int32_t>::max()), "the loop count");
    Check(quorFlyCam_Stop(), "to rewind");
    Check(quorFlyCam_Play(), "to play");

    std::vector<FlightSample> samples;
    samples.reserve(distances.size());
    double reached = 0.0; // where the camera was sent so far
    for (double d : distances) {
        FlightSample s{d, {}, {}};
        Check(quorFlyCam_Update(static_cast<float>(d - reached), &s.view), "to update");
        Check(quorFlyCam_GetPosition(&s.position), "to report its position");
        reached = d;
        samples.push_back(s);
    }
    return samples;
}

std::vector<FlightSample> SampleAlongPath(const Flight& flight, int count)
{
    std::vector<double> distances;
    for (int i = 0; i <= count; ++i)
        distances.push_back(static_cast<double>(flight.length) * i / count);
    return SampleAtDistances(distances);
}
