// The free-flight camera of record mode: WASD moves, the mouse looks.
#ifndef QXCAM_VIEWER_FREE_FLY_H
#define QXCAM_VIEWER_FREE_FLY_H

#include "qxCam.h"

struct FreeFly {
    qxVec3 position{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;    // radians; 0 looks along +z, positive turns right
    float pitch = 0.0f;  // radians; positive looks up
    float speed = 60.0f; // units per second, four times that with Shift
};

// Movement input of one frame: each axis -1, 0 or 1.
struct FreeFlyInput {
    int forward = 0; // W / S
    int strafe = 0;  // D / A
    int rise = 0;    // E / Q
    bool fast = false;
    double mouseDx = 0.0; // pixels, right positive
    double mouseDy = 0.0; // pixels, down positive
};

void FreeFlyStep(FreeFly& fly, const FreeFlyInput& input, float seconds);

// Unit look direction (the direction recorded with a knot).
qxVec3 FreeFlyForward(const FreeFly& fly);

// Starts looking the way `direction` points from `position`.
void FreeFlyLookAlong(FreeFly& fly, const qxVec3& position, const qxVec3& direction);

// The view matrix in the camera library's convention.
qxMatrix4 FreeFlyView(const FreeFly& fly);

#endif
