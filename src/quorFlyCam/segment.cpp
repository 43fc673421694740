// Knot index arithmetic over the closed loop, segment set-up and rewind.
//
// A path of n knots whose last knot is the closing copy of the first has
// n - 1 segments; segment i runs from knot i to FlyCam_NextKnot(i), and the
// last one ends at knot 0. A path of one knot is one segment of length 0
// from knot 0 to itself, so every index maps to 0 there.
#include <math.h>

#include "math/finite.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/side_state.h"

namespace {

int32_t LoopPeriod(const FlyCam* cam)
{
    return cam->knotCount - 1;
}

} // namespace

int32_t FlyCam_NextKnot(const FlyCam* cam, int32_t i)
{
    return FlyCam_WrapIndex(i + 1, LoopPeriod(cam));
}

int32_t FlyCam_PrevKnot(const FlyCam* cam, int32_t i)
{
    return FlyCam_WrapIndex(i - 1, LoopPeriod(cam));
}

int32_t FlyCam_SegmentCount(const FlyCam* cam)
{
    return cam->knotCount > 1 ? LoopPeriod(cam) : 1;
}

namespace {

// The chord from knot i to knot `next` as playback charges it. A chord that
// is not finite (a knot that is not, or two too far apart for a float) is
// passed over like one of length 0, so every run ends.
float ChargedChord(const FlyCam* cam, int32_t i, int32_t next)
{
    const float length = static_cast<float>(FlyCam_ChordLength(cam, i, next));
    return isfinite(length) ? length : 0.0f;
}

} // namespace

float FlyCam_SegmentLength(const FlyCam* cam, int32_t i)
{
    if (const FlyCamSegmentTerms* kept = FlyCam_KeptSegment(cam, i))
        return kept->length;
    return ChargedChord(cam, i, FlyCam_NextKnot(cam, i));
}

bool FlyCam_SetSegment(FlyCam* cam, int32_t i)
{
    const int32_t period = LoopPeriod(cam);
    bool wrapped = false;
    if (i >= period) {
        wrapped = true;
        if (cam->state == FC_PLAYING)
            ++cam->loopsDone;
    }
    // Also an index left over from a longer path that was replaced without
    // a rewind comes into range.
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
        // A knot position that is not finite keeps the previous position.
        if (IsFinite(cam->knots[i].position))
            cam->position = cam->knots[i].position;
        const FlyCamSegmentTerms* kept = FlyCam_KeptSegment(cam, i);
        cam->segmentLength = kept != nullptr ? kept->length : ChargedChord(cam, i, cam->nextKnot);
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
