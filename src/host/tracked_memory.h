// Every heap block of the camera passes through these two functions, so the
// host's allocation tracker sees each block with its allocation site.
#ifndef QXCAM_HOST_TRACKED_MEMORY_H
#define QXCAM_HOST_TRACKED_MEMORY_H

// A zero-filled block of `bytes` bytes, registered with the tracker, or null
// (reported to the tracker with the size and the site). 0 bytes gives null
// without calling anything.
void* TrackedAlloc(unsigned long bytes, const char* file, int line);

// Unregisters and releases a block from TrackedAlloc; null does nothing.
void TrackedFree(void* address);

#endif
