/* Initializes and finalizes the camera through the installed library, and
 * reaches the default kernel library of the same package (unless built with
 * CONSUMER_CAMERA_ONLY, linked against the camera alone). */
#include <qxCam.h>
#ifndef CONSUMER_CAMERA_ONLY
#include <qxKernel.h>
#endif

#include <stdio.h>

int main(void)
{
    if (quorFlyCam_Initialize() != S_OK) {
        printf("consumer: Initialize failed\n");
        return 1;
    }
    if (quorFlyCam_GetState() != FC_STOPPED) {
        printf("consumer: unexpected state\n");
        return 1;
    }
    if (quorFlyCam_Finalize() != S_OK || quorFlyCam_GetState() != FC_UNINITIALIZED) {
        printf("consumer: Finalize failed\n");
        return 1;
    }
#ifndef CONSUMER_CAMERA_ONLY
    printf("consumer ok (%lu frames)\n", zekKernel_GetFrameCount());
#else
    printf("consumer ok\n");
#endif
    return 0;
}
