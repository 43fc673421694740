// What the library keeps beside the camera record. The record's layout is
// the design's, so what a path build learned about the curve, the loop and
// each segment, and the slerp terms of the segment being flown, live here,
// in static storage, with the one camera they describe. No heap block is
// taken for them.
//
// The rule: whatever is kept for a camera is exactly what computing it
// afresh from that camera's knots and keys, as they now stand, would give.
// - Whatever changes a camera's knots calls FlyCam_KnotsChanged(cam), and
//   whatever changes its keys FlyCam_KeysChanged(cam); a new camera calls
//   both. A knot change forgets everything kept for that camera, a key
//   change what depends on the keys (the segment table and the slerp terms).
//   A change to another camera, or to a copy of the record, forgets nothing.
// - Only a finished build keeps anything: FlyCam_KeepCurve once the curve is
//   built, FlyCam_KeepSegments once the keys are.
// - A lookup that finds nothing for its camera and index computes instead;
//   the fill used the same computation, so both give the same bits.
// This file calls nothing of the camera's: every value it keeps is handed
// to it.
#ifndef QXCAM_QUORFLYCAM_SIDE_STATE_H
#define QXCAM_QUORFLYCAM_SIDE_STATE_H

#include <stdint.h>

#include "math/inline.h"
#include "math/rotation.h"
#include "quorFlyCam/flycam.h"
#include "spline/spline.h"

// The segments the table holds: as many as the curve holds points. Beyond
// them every crossing computes its terms.
enum { FLYCAM_KEPT_SEGMENTS = SPLINE_MAX_POINTS };

// What a knot crossing needs of segment i: its chord length as playback
// charges it (FlyCam_SegmentLength) and the slerp terms of keys i and i + 1.
struct FlyCamSegmentTerms {
    float length;
    SlerpTerms slerp;
};

struct FlyCamSideState {
    // The last FlyCam_BuildCurve: the camera it was made for (null: nothing
    // known), its knot count and closed flag then, the spline build that
    // holds its knots and the length of its loop.
    struct {
        const FlyCam* cam;
        int32_t knotCount;
        int32_t closed;
        uint64_t splineBuild;
        double loopLength;
    } curve;
    // The terms of segments 0 .. count - 1 of `cam` (null: none).
    struct {
        const FlyCam* cam;
        int32_t count;
        FlyCamSegmentTerms terms[FLYCAM_KEPT_SEGMENTS];
    } segments;
    // The slerp terms of the segment being flown when the table does not
    // hold it: keys i and i + 1 of `cam` (null: none).
    struct {
        const FlyCam* cam;
        int32_t i;
        SlerpTerms terms;
    } flown;
};

extern FlyCamSideState flyCamSide;

void FlyCam_KnotsChanged(const FlyCam* cam);
void FlyCam_KeysChanged(const FlyCam* cam);

// Keeps what FlyCam_BuildCurve made of cam: its knot count and closed flag
// as they stand, the spline build that holds them and the loop length.
void FlyCam_KeepCurve(const FlyCam* cam, uint64_t splineBuild, double loopLength);
// Whether the spline holds exactly the camera's knots with its closed flag,
// as the last FlyCam_BuildCurve left them.
bool FlyCam_CurveIsCurrent(const FlyCam* cam);
// The loop length kept for cam into *length; false when none is.
bool FlyCam_KeptLoopLength(const FlyCam* cam, double* length);

// Keeps the terms of cam's segments 0 .. count - 1 (count at most
// FLYCAM_KEPT_SEGMENTS), each made by fill(i). Lookups for cam find nothing
// while the table is filled.
template <typename Fill> void FlyCam_KeepSegments(const FlyCam* cam, int32_t count, Fill fill)
{
    flyCamSide.segments.cam = nullptr;
    for (int32_t i = 0; i < count; ++i)
        flyCamSide.segments.terms[i] = fill(i);
    flyCamSide.segments.count = count;
    flyCamSide.segments.cam = cam;
}

// The kept terms of segment i of cam, or null.
QXCAM_HOT_INLINE const FlyCamSegmentTerms* FlyCam_KeptSegment(const FlyCam* cam, int32_t i)
{
    const auto& segments = flyCamSide.segments;
    if (segments.cam != cam || static_cast<uint32_t>(i) >= static_cast<uint32_t>(segments.count))
        return nullptr;
    return &segments.terms[i];
}

// The slerp terms from q1 = keys[i] to q2, the key after it: from the
// table, else from the segment flown last, else computed and kept for the
// frames that follow on the same segment.
QXCAM_HOT_INLINE SlerpTerms FlyCam_SegmentSlerpTerms(const FlyCam* cam, int32_t i,
                                                     const Quaternion& q1, const Quaternion& q2)
{
    if (const FlyCamSegmentTerms* kept = FlyCam_KeptSegment(cam, i))
        return kept->slerp;
    auto& flown = flyCamSide.flown;
    if (flown.cam != cam || flown.i != i) {
        flown.terms = Rotation_SlerpTerms(q1, q2);
        flown.i = i;
        flown.cam = cam;
    }
    return flown.terms;
}

#endif
