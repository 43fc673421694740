// Playback: the seek, the per-frame advance, the end of a run and the view
// matrix.
#include <math.h>

#include "host/host_api.h"
#include "math/rotation.h"
#include "quorFlyCam/flycam.h"
#include "spline/spline.h"

namespace {

bool IsFinite(const Vec3& v)
{
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

bool IsFinite(const Quaternion& q)
{
    return isfinite(q.x) && isfinite(q.y) && isfinite(q.z) && isfinite(q.w);
}

int32_t SegmentCount(const FlyCam* cam)
{
    return cam->knotCount > 1 ? cam->knotCount - 1 : 1;
}

float SegmentChord(const FlyCam* cam, int32_t i)
{
    return static_cast<float>(FlyCam_ChordLength(cam, i, FlyCam_NextKnot(cam, i)));
}

// The length of one loop as the advance consumes it: the sum of the float
// chord lengths of all segments.
double LoopLength(const FlyCam* cam)
{
    double sum = 0.0;
    for (int32_t i = 0; i < SegmentCount(cam); ++i)
        sum += SegmentChord(cam, i);
    return sum;
}

// The loop length stored by the last build, when it still describes the
// knots: the keys match them (nothing was appended since) and the last knot
// closes the loop, so the polyline through the array is the loop. Else 0.
double BuiltLoopLength(const FlyCam* cam)
{
    const int32_t n = cam->knotCount;
    if (n < 2 || cam->keyCount != n - 1 || !isfinite(cam->totalLength))
        return 0.0;
    const Vec3& first = cam->knots[0].position;
    const Vec3& last = cam->knots[n - 1].position;
    if (first.x != last.x || first.y != last.y || first.z != last.z)
        return 0.0;
    return cam->totalLength;
}

char* Text(const char* text)
{
    return const_cast<char*>(text);
}

void EndRun(FlyCam* cam)
{
    float stats[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    zekKernel_StopFPSMonitor(&stats[0], &stats[1], &stats[2], &stats[3], &stats[4], &stats[5]);
    zekTune_StopMonitor();
    zekConsole_Print(Text("\nMonitor deactivated ok:"));
    zekConsole_Print(Text("\nAverage FPS     : %.2f"), static_cast<double>(stats[0]));
    zekConsole_Print(Text("\nMinimal FPS     : %.2f"), static_cast<double>(stats[1]));
    zekConsole_Print(Text("\nMaximal FPS     : %.2f"), static_cast<double>(stats[2]));
    zekConsole_Print(Text("\nAverage Vertices: %.0f"), static_cast<double>(stats[3]));
    zekConsole_Print(Text("\nAverage Faces   : %.0f"), static_cast<double>(stats[4]));
    zekConsole_Print(Text("\nAverage DP Calls: %.0f"), static_cast<double>(stats[5]));
    FlyCam_Rewind(cam);
}

// Steps from segment to segment while the distance runs past the current
// chord, for at most `limit` segment changes. Returns 1 when the run ended,
// 2 when the camera wrapped to segment 0 (and `stopAtWrap` is set), 0 when
// the distance lies in the current segment or the limit was reached.
int StepSegments(FlyCam* cam, int32_t limit, bool stopAtWrap)
{
    for (int32_t n = 0; n < limit && cam->segmentDistance > cam->segmentLength; ++n) {
        cam->segmentDistance -= cam->segmentLength;
        bool wrapped = FlyCam_SetSegment(cam, cam->currentKnot + 1);
        if (cam->loopsDone >= cam->numLoops) {
            EndRun(cam);
            return 1;
        }
        if (wrapped && stopAtWrap)
            return 2;
    }
    return 0;
}

} // namespace

void FlyCam_Seek(FlyCam* cam, float distance)
{
    if (cam->knotCount < 1 || !isfinite(distance))
        return;
    // The walk of the segments from knot 0 covers at most one loop: whole
    // loops are dropped arithmetically first when the built path knows its
    // loop length, else after one walk around. A path without length has no
    // place to seek beyond its start.
    float d = distance;
    const double known = BuiltLoopLength(cam);
    if (known > 0.0 && d >= known)
        d = static_cast<float>(fmod(static_cast<double>(d), known));
    const int32_t segments = SegmentCount(cam);
    for (int pass = 0; pass < 2; ++pass) {
        double loop = 0.0;
        int32_t i = 0;
        for (int32_t s = 0; s < segments; ++s) {
            const int32_t m = FlyCam_NextKnot(cam, i);
            const float length = static_cast<float>(FlyCam_ChordLength(cam, i, m));
            if (length > d) {
                cam->segmentLength = length;
                cam->currentKnot = i;
                cam->nextKnot = m;
                cam->segmentDistance = d;
                return;
            }
            d -= length;
            loop += length;
            i = m;
        }
        if (!(loop > 0.0) || !isfinite(loop))
            return;
        d = static_cast<float>(fmod(static_cast<double>(d), loop));
    }
    // Rounding left the distance at the very end of the loop, which is its
    // start.
    cam->currentKnot = 0;
    cam->nextKnot = FlyCam_NextKnot(cam, 0);
    cam->segmentLength = SegmentChord(cam, 0);
    cam->segmentDistance = 0.0f;
}

void FlyCam_EvaluatePosition(FlyCam* cam, float t)
{
    Vec3 point = cam->position;
    if (Spline_EvaluateSegment(cam->currentKnot, t, &point) == S_OK && IsFinite(point))
        cam->position = point;
}

void FlyCam_Advance(FlyCam* cam, float dt)
{
    if (cam->knotCount < 1) {
        cam->state = FC_STOPPED;
        return;
    }
    float step = dt * cam->speed;
    float travelled = cam->travelled + step;
    float distance = cam->segmentDistance + step;
    // A step that is not finite, or that would make the distances so, leaves
    // the camera where it is.
    if (!isfinite(step) || !isfinite(travelled) || !isfinite(distance))
        return;
    cam->travelled = travelled;
    cam->segmentDistance = distance;

    // Segment by segment to the end of the current loop; beyond it, whole
    // loops are counted arithmetically, so the work is bounded by the knot
    // count whatever the step.
    int32_t segments = SegmentCount(cam);
    int result = StepSegments(cam, segments, true);
    if (result == 1)
        return;
    if (result == 2 && cam->segmentDistance > cam->segmentLength) {
        double loop = LoopLength(cam);
        if (!(loop > 0.0)) {
            // Every chord is 0: the step passes every knot at once, loop
            // after loop, until the run is over.
            EndRun(cam);
            return;
        }
        // Skip all whole loops but one, which is walked to settle rounding.
        double whole = floor(static_cast<double>(cam->segmentDistance) / loop);
        double skip = whole > 1.0 ? whole - 1.0 : 0.0;
        if (static_cast<double>(cam->loopsDone) + skip >= static_cast<double>(cam->numLoops)) {
            EndRun(cam);
            return;
        }
        cam->loopsDone += static_cast<int32_t>(skip);
        cam->segmentDistance =
            static_cast<float>(static_cast<double>(cam->segmentDistance) - skip * loop);
        if (StepSegments(cam, 2 * segments + 2, false) == 1)
            return;
        if (cam->segmentDistance > cam->segmentLength)
            cam->segmentDistance = cam->segmentLength;
    }

    // Within a segment of length 0 the parameter would be 0 / 0: use its
    // start.
    float t = cam->segmentLength > 0.0f ? cam->segmentDistance / cam->segmentLength : 0.0f;
    if (!isfinite(t))
        t = 0.0f;
    FlyCam_EvaluatePosition(cam, t);
    Quaternion previous = cam->orientation;
    FlyCam_InterpolateOrientation(cam, cam->currentKnot, t);
    if (!IsFinite(cam->orientation))
        cam->orientation = previous;
}

void FlyCam_BuildViewMatrix(const FlyCam* cam, Matrix4* view)
{
    Rotation_MatrixFromQuat(view, &cam->orientation);
    const Vec3& p = cam->position;
    for (int j = 0; j < 3; ++j)
        view->m[3][j] = -(p.x * view->m[0][j] + p.y * view->m[1][j] + p.z * view->m[2][j]);
}

QXCAM_FUNC qxResult quorFlyCam_Update(float dt, qxMatrix4* view)
{
    if (flyCam == nullptr)
        return E_FAIL;
    if (flyCam->state == FC_PLAYING) {
        FlyCam_Advance(flyCam, dt);
        Matrix4 matrix;
        FlyCam_BuildViewMatrix(flyCam, &matrix);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                view->m[r][c] = matrix.m[r][c];
    }
    return S_OK;
}

QXCAM_FUNC void quorFlyCam_SetPosition(float distance)
{
    if (flyCam != nullptr)
        FlyCam_Seek(flyCam, distance);
}
