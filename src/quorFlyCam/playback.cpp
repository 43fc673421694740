// Playback: the seek, the per-frame advance, the end of a run and the view
// matrix.
#include <math.h>

#include "host/host_api.h"
#include "math/finite.h"
#include "math/inline.h"
#include "math/rotation.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/interpolation.h"
#include "spline/spline.h"

namespace {

void EndRun(FlyCam* cam)
{
    float stats[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    zekKernel_StopFPSMonitor(&stats[0], &stats[1], &stats[2], &stats[3], &stats[4], &stats[5]);
    zekTune_StopMonitor();
    zekConsole_Print("\nMonitor deactivated ok:");
    zekConsole_Print("\nAverage FPS     : %.2f", static_cast<double>(stats[0]));
    zekConsole_Print("\nMinimal FPS     : %.2f", static_cast<double>(stats[1]));
    zekConsole_Print("\nMaximal FPS     : %.2f", static_cast<double>(stats[2]));
    zekConsole_Print("\nAverage Vertices: %.0f", static_cast<double>(stats[3]));
    zekConsole_Print("\nAverage Faces   : %.0f", static_cast<double>(stats[4]));
    zekConsole_Print("\nAverage DP Calls: %.0f", static_cast<double>(stats[5]));
    FlyCam_Rewind(cam);
}

// What a walk over the segments ended with.
enum class Walk {
    Settled, // the distance lies in the current segment, or the limit was met
    RunEnded,
    Wrapped, // passed the end of the last segment (only with stopAtWrap)
};

// Steps from segment to segment while the distance runs past the current
// chord, for at most `limit` segment changes.
Walk StepSegments(FlyCam* cam, int32_t limit, bool stopAtWrap)
{
    for (int32_t n = 0; n < limit && cam->segmentDistance > cam->segmentLength; ++n) {
        cam->segmentDistance -= cam->segmentLength;
        bool wrapped = FlyCam_SetSegment(cam, cam->currentKnot + 1);
        if (cam->loopsDone >= cam->numLoops) {
            EndRun(cam);
            return Walk::RunEnded;
        }
        if (wrapped && stopAtWrap)
            return Walk::Wrapped;
    }
    return Walk::Settled;
}

// The segment changes of a frame whose distance ran past the current chord:
// segment by segment to the end of the current loop; beyond it, whole loops
// are counted arithmetically, so the work is bounded by the knot count
// whatever the step. Returns true when the run ended.
bool CrossSegments(FlyCam* cam)
{
    const int32_t segments = FlyCam_SegmentCount(cam);
    const Walk walk = StepSegments(cam, segments, true);
    if (walk == Walk::RunEnded)
        return true;
    if (walk == Walk::Wrapped && cam->segmentDistance > cam->segmentLength) {
        const double loop = FlyCam_LoopLength(cam);
        if (!(loop > 0.0)) {
            // Every chord is 0: the step passes every knot at once, loop
            // after loop, until the run is over.
            EndRun(cam);
            return true;
        }
        // Skip all whole loops but one, which is walked to settle rounding.
        const double whole = floor(static_cast<double>(cam->segmentDistance) / loop);
        const double skip = whole > 1.0 ? whole - 1.0 : 0.0;
        if (static_cast<double>(cam->loopsDone) + skip >= static_cast<double>(cam->numLoops)) {
            EndRun(cam);
            return true;
        }
        cam->loopsDone += static_cast<int32_t>(skip);
        cam->segmentDistance =
            static_cast<float>(static_cast<double>(cam->segmentDistance) - skip * loop);
        if (StepSegments(cam, 2 * segments + 2, false) == Walk::RunEnded)
            return true;
        if (cam->segmentDistance > cam->segmentLength)
            cam->segmentDistance = cam->segmentLength;
    }
    return false;
}

// The point of the current segment at t becomes the position; a segment the
// spline refuses, or a point that is not finite, leaves it as it was.
QXCAM_HOT_INLINE void FlyCam_EvaluatePosition(FlyCam* cam, float t)
{
    Vec3 point;
    if (Spline_EvaluateSegment(cam->currentKnot, t, &point) == S_OK && IsFinite(point))
        cam->position = point;
}

// One frame of playback, inline so that the update runs it without a call.
QXCAM_HOT_INLINE void FlyCam_Advance(FlyCam* cam, float dt)
{
    if (cam->knotCount < 1) {
        cam->state = FC_STOPPED;
        return;
    }
    const float step = dt * cam->speed;
    const float travelled = cam->travelled + step;
    const float distance = cam->segmentDistance + step;
    // A step that is not finite, or that would make the distances so, leaves
    // the camera where it is. A step that is not finite makes every sum with
    // it so, which the two tests catch.
    if (!isfinite(travelled) || !isfinite(distance))
        return;
    cam->travelled = travelled;
    cam->segmentDistance = distance;

    // Most frames stay on their segment; only a frame that passes a knot
    // steps on.
    if (distance > cam->segmentLength && CrossSegments(cam))
        return;

    // Within a segment of length 0 the parameter would be 0 / 0: use its
    // start.
    float t = cam->segmentLength > 0.0f ? cam->segmentDistance / cam->segmentLength : 0.0f;
    if (!isfinite(t))
        t = 0.0f;
    // FlyCam_InterpolateOrientation, with an orientation that is not finite
    // leaving the previous one, then the position. Neither depends on the
    // other; in this order no point is held across the slerp's calls.
    const Quaternion q = FlyCam_KeyInterpolation(cam, cam->currentKnot, t);
    if (IsFinite(q))
        cam->orientation = q;
    FlyCam_EvaluatePosition(cam, t);
}

// The view matrix of the camera into out, all sixteen entries: the rotation
// of the orientation, as stored, then the translation by minus the position
// carried through it. Every entry is worked out in a register and stored
// once, so no entry is read back from memory.
QXCAM_HOT_INLINE void WriteView(const FlyCam* cam, float out[4][4])
{
    float r[3][3];
    Rotation_Matrix3FromQuat(r, cam->orientation);
    const Vec3 p = cam->position;
    const float tx = -(p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0]);
    const float ty = -(p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1]);
    const float tz = -(p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2]);
    for (int i = 0; i < 3; ++i) {
        out[i][0] = r[i][0];
        out[i][1] = r[i][1];
        out[i][2] = r[i][2];
        out[i][3] = 0.0f;
    }
    out[3][0] = tx;
    out[3][1] = ty;
    out[3][2] = tz;
    out[3][3] = 1.0f;
}

} // namespace

void FlyCam_Seek(FlyCam* cam, float distance)
{
    if (cam->knotCount < 1 || !isfinite(distance))
        return;
    // Whole loops are dropped arithmetically, so the walk of the segments
    // from knot 0 covers at most one loop. A path without length has no
    // place to seek beyond its start.
    const double loop = FlyCam_LoopLength(cam);
    const bool hasLength = loop > 0.0 && isfinite(loop);
    float d = distance;
    if (hasLength && d >= loop)
        d = static_cast<float>(fmod(static_cast<double>(d), loop));
    const int32_t segments = FlyCam_SegmentCount(cam);
    for (int pass = 0; pass < 2; ++pass) {
        int32_t i = 0;
        for (int32_t s = 0; s < segments; ++s) {
            const int32_t m = FlyCam_NextKnot(cam, i);
            const float length = FlyCam_SegmentLength(cam, i);
            if (length > d) {
                cam->segmentLength = length;
                cam->currentKnot = i;
                cam->nextKnot = m;
                cam->segmentDistance = d;
                return;
            }
            d -= length;
            i = m;
        }
        if (!hasLength)
            return;
        // Rounding of the float chords left a remainder past the loop.
        d = static_cast<float>(fmod(static_cast<double>(d), loop));
    }
    // Rounding left the distance at the very end of the loop, which is its
    // start.
    cam->currentKnot = 0;
    cam->nextKnot = FlyCam_NextKnot(cam, 0);
    cam->segmentLength = FlyCam_SegmentLength(cam, 0);
    cam->segmentDistance = 0.0f;
}

void FlyCam_BuildViewMatrix(const FlyCam* cam, Matrix4* view)
{
    WriteView(cam, view->m);
}

QXCAM_FUNC qxResult quorFlyCam_Update(float dt, qxMatrix4* view)
{
    FlyCam* cam = flyCam;
    if (cam == nullptr)
        return E_FAIL;
    if (cam->state == FC_PLAYING) {
        FlyCam_Advance(cam, dt);
        // Straight into the host's matrix: the two types share one layout.
        WriteView(cam, view->m);
    }
    return S_OK;
}

QXCAM_FUNC void quorFlyCam_SetPosition(float distance)
{
    if (flyCam != nullptr)
        FlyCam_Seek(flyCam, distance);
}
