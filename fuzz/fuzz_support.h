// What both fuzzers check: a failed invariant prints what broke and aborts,
// which libFuzzer reports as a crash with the input that caused it.
#ifndef QXCAM_FUZZ_FUZZ_SUPPORT_H
#define QXCAM_FUZZ_FUZZ_SUPPORT_H

#include <cstdint>
#include <vector>

#include "camera_image.h"
#include "quorFlyCam/flycam.h"

void FuzzFail(const char* file, int line, const char* what);

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzFail(__FILE__, __LINE__, #condition);                                              \
    } while (0)

// Largest coordinate of a knot position that still counts as sane. Below it
// every intermediate of playback (handles, curve points, the view
// translation) is far from the float range.
constexpr float kSaneCoordinate = 1.0e6f;

// A knot whose six floats are finite and whose position lies within
// kSaneCoordinate on every axis. The direction may have any finite size: it
// is normalised in double precision.
bool IsSaneKnot(const FlyCamKnot& knot);
// Every knot of the camera is sane; true for a camera without knots.
bool AllKnotsSane(const FlyCam* cam);
bool IsFiniteMatrix(const qxMatrix4& view);

// The process-wide state one input may leave behind for the next: the fake
// host (reset, allocation hook installed) and the spline.
void ResetProcessState();

// Checks every structural invariant of a camera: array pointers set exactly
// when their counts are positive, at most one key per knot but the last, a
// known state.
void CheckCameraShape(const FlyCam* cam);

// After Finalize: no camera, no block left registered with the tracker, no
// release of an unknown block, every opened file closed.
void CheckNothingLeft();

#endif
