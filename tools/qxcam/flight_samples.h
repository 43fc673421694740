// The camera along a flight, sampled through the library's playback.
#ifndef QXCAM_TOOL_FLIGHT_SAMPLES_H
#define QXCAM_TOOL_FLIGHT_SAMPLES_H

#include <vector>

#include "camera.h"

struct FlightSample {
    double distance; // along the path from knot 0
    qxVec3 position;
    qxMatrix4 view;
};

// The camera at `count` + 1 distances spread evenly from 0 to the path's
// length (the last one closes the loop).
std::vector<FlightSample> SampleAlongPath(const Flight& flight, int count);

// The camera at the given distances, in order.
std::vector<FlightSample> SampleAtDistances(const std::vector<double>& distances);

#endif
