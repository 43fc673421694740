/* A host linked the way an MSVC program links: against the import libraries
 * qxCam.lib and qxKernel.lib. It brings no C runtime (there need be no
 * Windows SDK where it is built), so it starts at HostMain and tells how
 * the run went by its exit status; the library prints its report through
 * the kernel library. It flies the sample path from base\__worlds\ beside
 * itself for one loop at 1/60 s a frame, as main.c does:
 *   0  the run ended and the kernel counted every frame
 *   2  the path did not load, 3 the camera did not play,
 *   4  the run did not end, 5 the frames flown and counted differ */
#include "qxCam.h"
#include "qxKernel.h"

/* The compiler's mark that the program uses floating point, which the C
 * runtime would define. */
int _fltused = 0;

int HostMain(void)
{
    const float dt = 1.0f / 60.0f;
    qxMatrix4 view;
    unsigned long frames = 0;

    if (quorFlyCam_Initialize() != S_OK || quorFlyCam_LoadPath("sample") != S_OK)
        return 2;
    quorFlyCam_SetNumLoops(1);
    if (quorFlyCam_Play() != S_OK)
        return 3;
    while (quorFlyCam_GetState() == FC_PLAYING && frames < 1000000) {
        zekKernel_FrameDoneTimed(dt, 24, 12, 1);
        quorFlyCam_Update(dt, &view);
        ++frames;
    }
    if (quorFlyCam_GetState() != FC_STOPPED || quorFlyCam_Finalize() != S_OK)
        return 4;
    return frames > 0 && frames == zekKernel_GetFrameCount() ? 0 : 5;
}
