// The camera along a flight, sampled by flying it: from knot 0 the camera
// is advanced with quorFlyCam_Update by the distance from one sample to the
// next (at speed 1, in a run too long to end), so each sample is what
// playback shows there. The cost is that of one flight over the path,
// whatever the number of knots.
#ifndef QXCAM_TOOL_FLIGHT_SAMPLES_H
#define QXCAM_TOOL_FLIGHT_SAMPLES_H

#include <vector>

#include "flight/camera.h"

struct FlightSample {
    double distance; // along the path from knot 0
    qxVec3 position;
    qxMatrix4 view;
};

// The camera at the given distances, which must rise (or stay equal). The
// camera's speed and loop count are changed; it is left playing.
std::vector<FlightSample> SampleAtDistances(const std::vector<double>& distances);

// The camera at `count` + 1 distances spread evenly from 0 to the path's
// length (the last one closes the loop).
std::vector<FlightSample> SampleAlongPath(const Flight& flight, int count);

#endif
