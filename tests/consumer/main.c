/* A host built against an installed qxCam: it flies the sample path from
 * base/__worlds/ beside itself for one loop with a fixed frame time, marks
 * every frame to the default kernel library, and lets the library print its
 * report. It prints the version of the header it was compiled with first. */
#include "qxCam.h"
#include "qxKernel.h"

#include <stdio.h>

int main(void)
{
    const float dt = 1.0f / 60.0f;
    qxMatrix4 view;
    unsigned long frames = 0;

    printf("qxCam %s\n", QXCAM_VERSION_STRING);
    if (quorFlyCam_Initialize() != S_OK || quorFlyCam_LoadPath("sample") != S_OK) {
        printf("consumer: cannot load the sample path\n");
        return 1;
    }
    quorFlyCam_SetNumLoops(1);
    if (quorFlyCam_Play() != S_OK) {
        printf("consumer: Play failed\n");
        return 1;
    }
    while (quorFlyCam_GetState() == FC_PLAYING && frames < 1000000) {
        zekKernel_FrameDoneTimed(dt, 24, 12, 1);
        quorFlyCam_Update(dt, &view);
        ++frames;
    }
    if (quorFlyCam_GetState() != FC_STOPPED || quorFlyCam_Finalize() != S_OK) {
        printf("consumer: the run did not end\n");
        return 1;
    }
    printf("\nconsumer flew %lu frames, the kernel counted %lu\n", frames,
           zekKernel_GetFrameCount());
    return 0;
}
