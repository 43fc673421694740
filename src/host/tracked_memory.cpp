/*
 * Pairs platform heap calls with reports to the host's allocation tracker. An allocation passes
 * the optional failure hook, then the platform allocator, and ends in exactly one report, success
 * or failure. Release runs the other way, from tracker to platform, and needs only the address.
 */
#include "host/tracked_memory.h"

#include "host/host_api.h"
#include "testing/test_hooks.h"

#if !defined(_WIN32)
#include <stdlib.h>
#endif

// While set, a true return makes TrackedAlloc skip the platform and report a failure; null lets
// each request through.
bool (*trackedAllocFailHook)(unsigned long bytes, const char* file, int line) = nullptr;

namespace {

#if defined(_WIN32)

// A movable, zero-filled global block, locked once for its whole life.
void* PlatformAlloc(unsigned long bytes)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (handle == nullptr)
        return nullptr;
    void* address = GlobalLock(handle);
    if (address == nullptr)
        GlobalFree(handle);
    return address;
}

void PlatformFree(void* address)
{
    // The caller keeps only the locked address, so the handle is recovered from it.
    HGLOBAL handle = GlobalHandle(address);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

#else

// Stands in for the global-memory functions: zero-filled, released from the
// address alone.
void* PlatformAlloc(unsigned long bytes)
{
    return calloc(1, bytes);
}

void PlatformFree(void* address)
{
    free(address);
}

#endif

} // namespace

void* TrackedAlloc(unsigned long bytes, const char* file, int line)
{
    if (bytes == 0)
        return nullptr;
    void* address = nullptr;
    if (trackedAllocFailHook == nullptr || !trackedAllocFailHook(bytes, file, line))
        address = PlatformAlloc(bytes);
    if (address != nullptr) {
        zekMemLeak_Alloc(address, file, line);
        return address;
    }
    zekMemLeak_AllocFailed(bytes, file, line);
    return nullptr;
}

void TrackedFree(void* address)
{
    if (address == nullptr)
        return;
    // The tracker drops the address first, before the system can hand it out again.
    zekMemLeak_Free(address);
    PlatformFree(address);
}
