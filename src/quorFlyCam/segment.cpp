// Knot index arithmetic over the closed loop, segment set-up and rewind.
//
// A path of n knots whose last knot is the closing copy of the first has
// n - 1 segments; segment i runs from knot i to FlyCam_NextKnot(i), and the
// last one ends at knot 0. A path of one knot is one segment of length 0
// from knot 0 to itself, so every index maps to 0 there.
#include "quorFlyCam/flycam.h"

int32_t FlyCam_NextKnot(const FlyCam* cam, int32_t i)
{
    if (cam->knotCount <= 1)
        return 0;
    int32_t period = cam->knotCount - 1;
    int32_t j = i + 1;
    if (j >= period)
        j -= period;
    return j;
}

int32_t FlyCam_PrevKnot(const FlyCam* cam, int32_t i)
{
    if (cam->knotCount <= 1)
        return 0;
    int32_t j = i - 1;
    if (j < 0)
        j = cam->knotCount - 2;
    return j;
}

bool FlyCam_SetSegment(FlyCam* cam, int32_t i)
{
    int32_t period = cam->knotCount - 1;
    bool wrapped = false;
    if (i >= period) {
        wrapped = true;
        if (cam->state == FC_PLAYING)
            ++cam->loopsDone;
    }
    // One step of the loop period brings every index the camera produces
    // into range; the remainder also covers an index left over from a longer
    // path that was replaced without a rewind.
    i = FlyCam_WrapIndex(i, period);
    cam->currentKnot = i;
    cam->nextKnot = FlyCam_NextKnot(cam, i);
    if (cam->knotCount > 0) {
        // Keys exist only after a build that followed the last change to the
        // knots; without them the orientation is the identity.
        if (cam->keyCount > 0)
            cam->orientation = cam->keys[FlyCam_WrapIndex(i, cam->keyCount)];
        else
            cam->orientation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
        cam->position = cam->knots[i].position;
        cam->segmentLength = static_cast<float>(FlyCam_ChordLength(cam, i, cam->nextKnot));
    } else {
        cam->position = Vec3{0.0f, 0.0f, 0.0f};
        cam->segmentLength = 1.0f;
        cam->orientation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    return wrapped;
}

void FlyCam_Rewind(FlyCam* cam)
{
    cam->state = FC_STOPPED;
    cam->segmentDistance = 0.0f;
    cam->loopsDone = 0;
    cam->travelled = 0.0f;
    FlyCam_SetSegment(cam, 0);
}
