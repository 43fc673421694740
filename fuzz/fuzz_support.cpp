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
        if (!std::isfinite(direction[i]) || !std::isfinite(position[i]))
            return false;
        if (std::fabs(position[i]) > kSaneCoordinate)
            return false;
    }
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

namespace {

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + size);
}

} // namespace

CameraImage TakeImage(const FlyCam* cam)
{
    CameraImage image;
    image.record = Bytes(cam, sizeof *cam);
    image.knots = Bytes(cam->knots, static_cast<size_t>(cam->knotCount) * sizeof(FlyCamKnot));
    image.keys = Bytes(cam->keys, static_cast<size_t>(cam->keyCount) * sizeof(OrientationKey));
    image.spline = Bytes(splinePoints, static_cast<size_t>(splinePointCount) * sizeof(SplinePoint));
    image.spline.push_back(static_cast<uint8_t>(splineClosed != 0));
    return image;
}

bool SameImage(const CameraImage& a, const CameraImage& b)
{
    return a.record == b.record && a.knots == b.knots && a.keys == b.keys && a.spline == b.spline;
}
