// The camera's lifecycle, its state changes and the plain setters and
// getters of the exported interface.
#include <math.h>

#include "host/host_api.h"
#include "host/tracked_memory.h"
#include "quorFlyCam/flycam.h"

FlyCam* flyCam = nullptr;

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
    // The progress getter divides by this, so a new camera reports 0 * 100 / 1 = 0.
    cam->totalLength = 1.0f;
    cam->travelled = 0.0f;
    // Comes last, so that it runs on a record whose path is already empty.
    FlyCam_Rewind(cam);
}

namespace {

// The arrays go before the record that points to them. Clearing flyCam makes a second call
// harmless and sends the exported functions down their no-camera branch.
void DestroyCamera()
{
    if (flyCam == nullptr)
        return;
    FlyCam_ClearPath(flyCam);
    TrackedFree(flyCam);
    flyCam = nullptr;
}

} // namespace

QXCAM_FUNC qxResult quorFlyCam_Initialize(void)
{
    // A second Initialize without Finalize releases the earlier camera, so
    // that its blocks do not leak.
    DestroyCamera();
    FlyCam* cam = static_cast<FlyCam*>(TrackedAlloc(sizeof(FlyCam), FLYCAM_SITE_FILE, __LINE__));
    if (cam != nullptr)
        FlyCam_Construct(cam);
    // After a failed allocation this stores null, and the result is E_FAIL with no camera left.
    flyCam = cam;
    return flyCam != nullptr ? S_OK : E_FAIL;
}

QXCAM_FUNC qxResult quorFlyCam_Finalize(void)
{
    DestroyCamera();
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_StartRecording(void)
{
    if (flyCam == nullptr)
        return E_FAIL;
    // Drops the knots and keys of the earlier path; speed, bank and loop count stay as set.
    FlyCam_ClearPath(flyCam);
    flyCam->state = FC_RECORDING;
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_Play(void)
{
    if (flyCam == nullptr)
        return E_FAIL;
    // Only the state changes here: nothing is rewound, so playing after a pause keeps the stored
    // place on the path.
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
    // Unlike Pause, which only sets the state, this leaves the whole reset to FlyCam_Rewind.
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

QXCAM_FUNC qxResult quorFlyCam_SetSpeed(float speed)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->speed = speed;
    return S_OK;
}

QXCAM_FUNC qxResult quorFlyCam_SetNumLoops(int32_t loops)
{
    if (flyCam == nullptr)
        return E_FAIL;
    flyCam->numLoops = loops;
    return S_OK;
}

QXCAM_FUNC float quorFlyCam_GetLength(void)
{
    if (flyCam == nullptr)
        return 0.0f;
    // Summed from the knots at each call, so it includes knots appended since totalLength was last
    // stored.
    return FlyCam_PathLength(flyCam);
}

QXCAM_FUNC qxResult quorFlyCam_GetPosition(qxVec3* out)
{
    if (flyCam == nullptr)
        return E_FAIL;
    // Without a camera the function has already returned, and out keeps its old contents.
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
    // For 30 travelled of 120 this is 3000 / 120 = 25 percent. The result is not clamped.
    float progress = product / flyCam->totalLength;
    // 0 / 0 gives NaN and 5 / 0 infinity; both become 0, as does a product that overflowed.
    if (!isfinite(progress))
        return 0.0f;
    return progress;
}

QXCAM_FUNC int32_t quorFlyCam_GetLoop(void)
{
    // This 0 looks the same as a camera that has finished no loop; quorFlyCam_GetState tells them
    // apart.
    if (flyCam == nullptr)
        return 0;
    return flyCam->loopsDone;
}
