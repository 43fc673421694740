/*
 * Offers predicates that only return true or false, so a caller decides what a strange knot or
 * matrix means, and checks that end the process at the first broken condition. The checks reach
 * FuzzFail through FUZZ_CHECK, and its abort leaves later conditions in the same function
 * untested. ResetProcessState clears the globals that outlive one input.
 */
#include "fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_host.h"
#include "spline/spline.h"

void FuzzFail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

bool IsSaneKnot(const FlyCamKnot& knot)
{
    const float position[3] = {knot.position.x, knot.position.y, knot.position.z};
    const float direction[3] = {knot.direction.x, knot.direction.y, knot.direction.z};
    for (int i = 0; i < 3; ++i) {
        // Comparisons with NaN are false, so a NaN position would slip through the range test
        // below without this one.
        if (!std::isfinite(direction[i]) || !std::isfinite(position[i]))
            return false;
        if (std::fabs(position[i]) > kSaneCoordinate)
            return false;
    }
    return true;
}

bool AllKnotsSane(const FlyCam* cam)
{
    for (int32_t i = 0; i < cam->knotCount; ++i)
        if (!IsSaneKnot(cam->knots[i]))
            return false;
    return true;
}

bool IsFiniteMatrix(const qxMatrix4& view)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(view.m[r][c]))
                return false;
    return true;
}

void ResetProcessState()
{
    fakeHost.Reset();
    splinePointCount = 0;
    splineBuilding = 0;
    splineClosed = 0;
}

void CheckCameraShape(const FlyCam* cam)
{
    FUZZ_CHECK(cam->knotCount >= 0);
    FUZZ_CHECK((cam->knots != nullptr) == (cam->knotCount > 0));
    FUZZ_CHECK(cam->keyCount >= 0);
    FUZZ_CHECK((cam->keys != nullptr) == (cam->keyCount > 0));
    // Five knots allow at most four keys. The conditional keeps the limit at 0, not -1, for an
    // empty camera.
    FUZZ_CHECK(cam->keyCount <= (cam->knotCount > 1 ? cam->knotCount - 1 : 0));
    FUZZ_CHECK(cam->state == FC_RECORDING || cam->state == FC_PLAYING || cam->state == FC_STOPPED);
}

void CheckNothingLeft()
{
    FUZZ_CHECK(flyCam == nullptr);
    FUZZ_CHECK(fakeHost.live.empty());
    FUZZ_CHECK(fakeHost.unknownFrees == 0);
    FUZZ_CHECK(fakeHost.openHandles.empty());
    FUZZ_CHECK(fakeHost.opens == fakeHost.closes);
}
