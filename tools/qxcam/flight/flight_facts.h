// What `qxcam info` tells about a loaded flight, gathered in one record so
// that the text and the JSON forms show the same.
#ifndef QXCAM_TOOL_FLIGHT_FACTS_H
#define QXCAM_TOOL_FLIGHT_FACTS_H

#include <vector>

#include "flight/camera.h"

struct KnotFacts {
    KnotRecord knot;
    float distance = 0.0f; // along the chords from knot 0
    double turnDegrees;    // angle between the arriving and the leaving chord; NaN if undefined
    double rollDegrees;    // bank roll of the camera at the knot; NaN if undefined
};

struct FlightFacts {
    bool closed = false; // the last knot equals the first
    float length = 0.0f;
    bool hasBounds = false;
    qxVec3 boundsMin{}, boundsMax{};
    std::vector<KnotFacts> knots;
};

// The knots' turn angles come from their stored positions, over the loop
// the camera flies (the knot after the last recorded one is knot 0); the
// rolls from the view matrix the library writes as the camera reaches each
// knot, after quorFlyCam_SetBank(bank).
FlightFacts GatherFacts(const Flight& flight, float bank);

#endif
