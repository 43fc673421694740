// Knot recording: appending knots and closing the recording.
#include "quorFlyCam/flycam.h"

QXCAM_FUNC qxResult quorFlyCam_AddKnot(const qxVec3* position, const qxVec3* direction)
{
    if (flyCam == nullptr)
        return E_FAIL;
    // Copy both vectors before the array is touched: the host may pass the
    // same storage twice, or reuse its buffers at once.
    FlyCamKnot knot;
    knot.position = Vec3{position->x, position->y, position->z};
    knot.direction = Vec3{direction->x, direction->y, direction->z};
    if (!FlyCam_AppendKnot(flyCam, &knot, __LINE__))
        return E_FAIL;
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_StopRecording(int32_t closed)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->closed = closed;
    if (flyCam->knotCount > 0) {
        // The copy is taken before the append may move the array; the
        // values are those of the first recorded knot either way.
        FlyCamKnot first = flyCam->knots[0];
        if (!FlyCam_AppendKnot(flyCam, &first, __LINE__))
            return E_FAIL;
    }
    bool built = FlyCam_RebuildPath(flyCam);
    FlyCam_Rewind(flyCam);
    return built ? S_OK : E_FAIL;
}
