// The exported interface of the camera, apart from the per-frame update and
// the seek (playback.cpp): the lifecycle, recording, path files, the state
// changes, the settings and the getters. Every block the camera takes is
// taken on a line of this file, tagged with its name, so that the tracker's
// "quorFlyCam:LINE" names the line of the allocation itself: the record in
// quorFlyCam_Initialize, the knot appends of quorFlyCam_AddKnot,
// quorFlyCam_StopRecording and quorFlyCam_LoadPath, and the key append of
// FlyCam_AddOrientationKey.
#include <math.h>

#include "host/host_api.h"
#include "host/tracked_memory.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/pathfile.h"
#include "quorFlyCam/side_state.h"

FlyCam* flyCam = nullptr;

namespace {

// The allocation site tag of this module: its source file's name.
const char kSite[] = "quorFlyCam";

void DestroyCamera()
{
    if (flyCam == nullptr)
        return;
    FlyCam_ClearPath(flyCam);
    TrackedFree(flyCam);
    flyCam = nullptr;
}

} // namespace

void FlyCam_Construct(FlyCam* cam)
{
    cam->knotCount = 0;
    cam->knots = nullptr;
    cam->numLoops = 1;
    cam->bank = 5.0f;
    cam->speed = 75.0f;
    cam->keys = nullptr;
    cam->keyCount = 0;
    cam->closed = 0;
    cam->totalLength = 1.0f;
    cam->travelled = 0.0f;
    // A new camera may take the place of one that is gone: nothing kept
    // for the old one applies to it.
    FlyCam_KnotsChanged(cam);
    FlyCam_Rewind(cam);
}

bool FlyCam_AddOrientationKey(FlyCam* cam, const Quaternion* q, const Vec3* axis, float chordLength)
{
    const OrientationKey key = FlyCam_BankedOrientation(*q, *axis, chordLength, cam->bank);
    void** keys = reinterpret_cast<void**>(&cam->keys);
    FlyCam_KeysChanged(cam);
    return FlyCam_GrowAppend(keys, &cam->keyCount, &key, sizeof key, kSite, __LINE__);
}

// ---- Lifecycle -------------------------------------------------------------

QXCAM_FUNC qxResult quorFlyCam_Initialize(void)
{
    // A second Initialize without Finalize releases the earlier camera, so
    // that its blocks do not leak.
    DestroyCamera();
    FlyCam* cam = static_cast<FlyCam*>(TrackedAlloc(sizeof(FlyCam), kSite, __LINE__));
    if (cam != nullptr)
        FlyCam_Construct(cam);
    flyCam = cam;
    return flyCam != nullptr ? S_OK : E_FAIL;
}

QXCAM_FUNC qxResult quorFlyCam_Finalize(void)
{
    DestroyCamera();
    return S_OK;
}

// ---- Recording -------------------------------------------------------------

QXCAM_FUNC qxResult quorFlyCam_StartRecording(void)
{
    if (flyCam == nullptr)
        return E_FAIL;
    FlyCam_ClearPath(flyCam);
    flyCam->state = FC_RECORDING;
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_AddKnot(const qxVec3* position, const qxVec3* direction)
{
    if (flyCam == nullptr)
        return E_FAIL;
    // Copy both vectors before the array is touched: the host may pass the
    // same storage twice, or reuse its buffers at once.
    FlyCamKnot knot;
    knot.position = Vec3{position->x, position->y, position->z};
    knot.direction = Vec3{direction->x, direction->y, direction->z};
    if (!FlyCam_AppendKnot(flyCam, &knot, kSite, __LINE__))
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
        if (!FlyCam_AppendKnot(flyCam, &first, kSite, __LINE__))
            return E_FAIL;
    }
    bool built = FlyCam_RebuildPath(flyCam);
    FlyCam_Rewind(flyCam);
    return built ? S_OK : E_FAIL;
}

// ---- Path files ------------------------------------------------------------

QXCAM_FUNC qxResult quorFlyCam_SavePath(const char* name)
{
    if (flyCam == nullptr)
        return E_FAIL;
    void* file = PathFile_Open(name, true);
    if (file == QX_INVALID_HANDLE)
        return E_FAIL;
    const bool ok = PathFile_Write(file, flyCam);
    zekCloseHandle(file);
    return ok ? S_OK : E_FAIL;
}

QXCAM_FUNC qxResult quorFlyCam_LoadPath(const char* name)
{
    if (flyCam == nullptr)
        return E_FAIL;
    void* file = PathFile_Open(name, false);
    if (file == QX_INVALID_HANDLE)
        return E_FAIL;

    // The whole file is read and checked before the camera is touched, so a
    // refused file leaves the path, the keys, the curve and the playback as
    // they were. A count above the limit is refused before any knot is
    // read: the growth by ten makes a load quadratic in the count.
    void* knots = nullptr; // a FlyCamKnot array grown by the growth rule
    int32_t count = 0;
    int32_t fileCount = 0;
    bool ok = PathFile_ReadHeader(file, &fileCount) && fileCount <= QXCAM_MAX_FILE_KNOTS;
    for (int32_t i = 0; ok && i < fileCount; ++i) {
        FlyCamKnot knot;
        ok = PathFile_ReadKnot(file, &knot);
        if (ok)
            ok = FlyCam_GrowAppend(&knots, &count, &knot, sizeof knot, kSite, __LINE__);
    }
    zekCloseHandle(file);
    if (!ok) {
        TrackedFree(knots);
        return E_FAIL;
    }

    // The keys of the new path are built beside the old one, as they may
    // fail to allocate; the spline is built only once the new path is
    // accepted, so a refused load leaves the curve exactly as it was.
    FlyCam loaded = *flyCam;
    loaded.knots = static_cast<FlyCamKnot*>(knots);
    loaded.knotCount = count;
    loaded.keys = nullptr;
    loaded.keyCount = 0;
    if (!FlyCam_BuildKeys(&loaded)) {
        TrackedFree(loaded.knots);
        return E_FAIL;
    }
    FlyCam_ClearPath(flyCam);
    flyCam->knots = loaded.knots;
    flyCam->knotCount = loaded.knotCount;
    flyCam->keys = loaded.keys;
    flyCam->keyCount = loaded.keyCount;
    FlyCam_KnotsChanged(flyCam);
    FlyCam_BuildCurve(flyCam);
    FlyCam_KeepSegmentTerms(flyCam);
    FlyCam_Rewind(flyCam);
    return S_OK;
}

// ---- State -----------------------------------------------------------------

QXCAM_FUNC qxResult quorFlyCam_Play(void)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->state = FC_PLAYING;
    zekKernel_StartFPSMonitor();
    zekTune_StartMonitor();
    zekConsole_Hide();
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_Stop(void)
{
    if (flyCam == nullptr)
        return E_FAIL;
    FlyCam_Rewind(flyCam);
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_Pause(void)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->state = FC_STOPPED;
    return S_OK;
}

// ---- Settings --------------------------------------------------------------

QXCAM_FUNC qxResult quorFlyCam_SetSpeed(float speed)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->speed = speed;
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_SetBank(float bank)
{
    if (flyCam == nullptr || flyCam->state == FC_PLAYING)
        return E_FAIL;
    flyCam->bank = bank;
    return FlyCam_RebuildPath(flyCam) ? S_OK : E_FAIL;
}

QXCAM_FUNC qxResult quorFlyCam_SetNumLoops(int32_t loops)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->numLoops = loops;
    return S_OK;
}

// ---- Queries ---------------------------------------------------------------

QXCAM_FUNC float quorFlyCam_GetLength(void)
{
    if (flyCam == nullptr)
        return 0.0f;
    return FlyCam_PathLength(flyCam);
}

QXCAM_FUNC qxResult quorFlyCam_GetPosition(qxVec3* out)
{
    if (flyCam == nullptr)
        return E_FAIL;
    out->x = flyCam->position.x;
    out->y = flyCam->position.y;
    out->z = flyCam->position.z;
    return S_OK;
}

QXCAM_FUNC FC_STATE quorFlyCam_GetState(void)
{
    if (flyCam == nullptr)
        return FC_UNINITIALIZED;
    return static_cast<FC_STATE>(flyCam->state);
}

QXCAM_FUNC float quorFlyCam_GetProgress(void)
{
    if (flyCam == nullptr)
        return 0.0f;
    // A path without length has no progress to speak of.
    float product = flyCam->travelled * 100.0f;
    float progress = product / flyCam->totalLength;
    if (!isfinite(progress))
        return 0.0f;
    return progress;
}

QXCAM_FUNC int32_t quorFlyCam_GetLoop(void)
{
    if (flyCam == nullptr)
        return 0;
    return flyCam->loopsDone;
}
