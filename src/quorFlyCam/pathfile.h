// The path file and the name rule, as the exports read and write them: one
// host call per field, in file order. Every handle opened here is closed by
// the caller with zekCloseHandle.
#ifndef QXCAM_QUORFLYCAM_PATHFILE_H
#define QXCAM_QUORFLYCAM_PATHFILE_H

#include <stdint.h>

#include "quorFlyCam/flycam.h"

// Opens the file a name stands for: a name holding a colon (on Linux also
// one starting with '/') is a complete path; any other names
// <launch directory>base\__worlds\<name>.quorFlyCam. For writing an
// existing file is replaced. The failed-open handle when the path would
// exceed 255 characters or the host refuses.
void* PathFile_Open(const char* name, bool forWriting);

// The header, the count and every knot of the camera; false at the first
// short write.
bool PathFile_Write(void* file, const FlyCam* cam);

// The 26-byte header, checked, and the signed knot count; false when either
// is short or the header differs.
bool PathFile_ReadHeader(void* file, int32_t* count);

// One knot; false when it is short.
bool PathFile_ReadKnot(void* file, FlyCamKnot* knot);

#endif
