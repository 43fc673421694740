#include "flight_samples.h"

std::vector<FlightSample> SampleAtDistances(const std::vector<double>& distances)
{
    std::vector<FlightSample> samples;
    samples.reserve(distances.size());
    for (double d : distances) {
        const CameraLook look = LookAt(static_cast<float>(d));
        samples.push_back({d, look.position, look.view});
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
