#include "flight/flight_samples.h"

#include <cstdint>
#include <limits>

std::vector<FlightSample> SampleAtDistances(const std::vector<double>& distances)
{
    // Speed 1 makes each step a distance; the run must not end (it would
    // print its report and rewind) however far the samples go.
    PauseIfPlaying();
    CheckCamera(quorFlyCam_SetSpeed(1.0f), "the speed");
    CheckCamera(quorFlyCam_SetNumLoops(std::numeric_limits<int32_t>::max()), "the loop count");
    CheckCamera(quorFlyCam_Stop(), "to rewind");
    CheckCamera(quorFlyCam_Play(), "to play");

    std::vector<FlightSample> samples;
    samples.reserve(distances.size());
    double reached = 0.0; // where the camera was sent so far
    for (double d : distances) {
        FlightSample s{d, {}, {}};
        CheckCamera(quorFlyCam_Update(static_cast<float>(d - reached), &s.view), "to update");
        CheckCamera(quorFlyCam_GetPosition(&s.position), "to report its position");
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
