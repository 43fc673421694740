// The public header as C++, in the same program as its C99 twin.
#include "qxCam.h"

#include <cstdint>
#include <cstdio>

// Defined in the C unit, so it needs C linkage here; a mangled C++ name would not link.
extern "C" int qxcamHeaderCheckC(void);

static_assert(sizeof(qxVec3) == 12, "three packed floats");
static_assert(sizeof(qxMatrix4) == 64, "sixteen floats");
static_assert(sizeof(qxResult) == 4, "32-bit results on every platform, 64-bit Windows too");
static_assert(S_OK == 0, "S_OK");
// Compared as unsigned, because the value has its top bit set and is negative as a signed 32-bit
// result.
static_assert(static_cast<uint32_t>(E_FAIL) == 0x80004005u, "E_FAIL");
static_assert(FC_UNINITIALIZED == 0 && FC_RECORDING == 1 && FC_PLAYING == 2 && FC_STOPPED == 3,
              "FC_STATE values");
// Minor and patch take two decimal digits each: 1.2.3 gives 10203.
static_assert(QXCAM_VERSION ==
                  QXCAM_VERSION_MAJOR * 10000 + QXCAM_VERSION_MINOR * 100 + QXCAM_VERSION_PATCH,
              "version number");

int main()
{
    // Asked before the C half runs, as that half creates a camera; it expects to start without one
    // too.
    if (quorFlyCam_GetState() != FC_UNINITIALIZED || quorFlyCam_GetLength() != 0.0f) {
        std::printf("C++: unexpected answers without a camera\n");
        return 1;
    }
    const int c = qxcamHeaderCheckC();
    if (c != 0) {
        std::printf("C: check %d failed\n", c);
        return 1;
    }
    std::printf("qxCam.h works from C99 and C++\n");
    return 0;
}
