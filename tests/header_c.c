/* The public header as a strict C99 unit: its types, its macros, and a few
 * calls through the shared library. */
#include "qxCam.h"

/* Called from the C++ half of the program; 0 when every check holds. */
int qxcamHeaderCheckC(void);

int qxcamHeaderCheckC(void)
{
    qxVec3 position = {1.0f, 2.0f, 3.0f};
    qxMatrix4 view = {{{0.0f}}};
    FC_STATE state = quorFlyCam_GetState();

    if (state != FC_UNINITIALIZED)
        return 1;
    if (quorFlyCam_Play() != E_FAIL)
        return 2;
    if (quorFlyCam_Initialize() != S_OK)
        return 3;
    if (quorFlyCam_GetState() != FC_STOPPED)
        return 4;
    if (quorFlyCam_GetPosition(&position) != S_OK || position.x != 0.0f || position.y != 0.0f ||
        position.z != 0.0f)
        return 5;
    if (quorFlyCam_Update(0.5f, &view) != S_OK || view.m[0][0] != 0.0f)
        return 6; /* stopped: the matrix is not written */
    if (quorFlyCam_Finalize() != S_OK)
        return 7;
    return 0;
}
