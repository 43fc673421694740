// The benchmark host. Nothing here allocates while the camera flies: files
// are touched only by SavePath and LoadPath, and the handle table is fixed.
#include "bench_host.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host_api.h"

namespace {

// An open slot's address is the handle given to the camera. `data` points into the file map, whose
// nodes stay put while other files are added, so it holds until the map is cleared.
struct OpenFile {
    std::vector<unsigned char>* data;
    size_t position;
    bool inUse;
};

const int kMaxOpenFiles = 8;

// Looked up by the C string itself (std::less<>), so that opening a file
// takes no heap block of the host's own.
typedef std::map<std::string, std::vector<unsigned char>, std::less<>> FileMap;

FileMap& Files()
{
    static FileMap files;
    return files;
}

OpenFile openFiles[kMaxOpenFiles];
unsigned long trackedAllocs = 0;
unsigned long runsEnded = 0;

// Compares addresses and never dereferences the handle, so one that matches no slot in use gives
// null and the calls below return 0.
OpenFile* FindSlot(void* handle)
{
    for (OpenFile& slot : openFiles)
        if (&slot == handle && slot.inUse)
            return &slot;
    return nullptr;
}

} // namespace

void BenchHost_Reset()
{
    Files().clear();
    // Clearing the map destroys the vectors the slots point to, so every slot is dropped with it.
    for (OpenFile& slot : openFiles)
        slot = OpenFile{nullptr, 0, false};
    trackedAllocs = 0;
    runsEnded = 0;
}

unsigned long BenchHost_TrackedAllocs()
{
    return trackedAllocs;
}

unsigned long BenchHost_RunsEnded()
{
    return runsEnded;
}

// The path must match, character for character, the one passed to zekCreateFile, backslashes
// included.
long BenchHost_FileSize(const char* path)
{
    auto found = Files().find(path);
    if (found == Files().end())
        return -1;
    return static_cast<long>(found->second.size());
}

extern "C" {

// The free slot is picked first but marked in use only at the end, so a failed open takes none.
// CREATE_ALWAYS with write access makes or empties the file; OPEN_EXISTING never creates one. Both
// start at position 0.
void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long,
                    SECURITY_ATTRIBUTES*, unsigned long creationDisposition, unsigned long, void*)
{
    OpenFile* slot = nullptr;
    for (OpenFile& candidate : openFiles)
        if (!candidate.inUse) {
            slot = &candidate;
            break;
        }
    if (slot == nullptr)
        return QX_INVALID_HANDLE;
    std::vector<unsigned char>* data = nullptr;
    if (creationDisposition == CREATE_ALWAYS && (desiredAccess & GENERIC_WRITE) != 0) {
        data = &Files()[path];
        data->clear();
    } else if (creationDisposition == OPEN_EXISTING) {
        auto found = Files().find(path);
        if (found == Files().end())
            return QX_INVALID_HANDLE;
        data = &found->second;
    } else {
        return QX_INVALID_HANDLE;
    }
    *slot = OpenFile{data, 0, true};
    return slot;
}

int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED*)
{
    *bytesWritten = 0;
    OpenFile* file = FindSlot(handle);
    if (file == nullptr)
        return 0;
    std::vector<unsigned char>& bytes = *file->data;
    // Grows the file only when the write passes its end: 24 bytes at position 30 of a 30-byte file
    // make it 54. Bytes beyond an overwrite stay. Resizing can move the storage, so data() is
    // taken afterwards.
    if (bytes.size() < file->position + byteCount)
        bytes.resize(file->position + byteCount);
    memcpy(bytes.data() + file->position, data, byteCount);
    file->position += byteCount;
    *bytesWritten = byteCount;
    return 1;
}

int zekReadFile(void* handle, void* buffer, unsigned long byteCount, unsigned long* bytesRead,
                OVERLAPPED*)
{
    *bytesRead = 0;
    OpenFile* file = FindSlot(handle);
    if (file == nullptr)
        return 0;
    const std::vector<unsigned char>& bytes = *file->data;
    size_t left = bytes.size() - file->position;
    // A read past the end is cut short yet still succeeds: with 10 bytes left, a request for 24
    // copies 10 and reports 10, and the next one reports 0.
    size_t count = byteCount < left ? byteCount : left;
    memcpy(buffer, bytes.data() + file->position, count);
    file->position += count;
    *bytesRead = static_cast<unsigned long>(count);
    return 1;
}

int zekCloseHandle(void* handle)
{
    OpenFile* file = FindSlot(handle);
    if (file == nullptr)
        return 0;
    file->inUse = false;
    return 1;
}

int zekMemLeak_Alloc(void*, const char*, int)
{
    // zekMemLeak_Free does not lower this, so it is a running total of registrations, not of live
    // blocks; benchmarks take the difference of two readings.
    ++trackedAllocs;
    return 1;
}

int zekMemLeak_AllocFailed(unsigned long, const char*, int)
{
    return 1;
}

int zekMemLeak_Free(void*)
{
    return 1;
}

void zekKernel_GetLaunchDirectory(char* buffer)
{
    snprintf(buffer, 256, "%s", BENCH_LAUNCH_DIRECTORY);
}

long zekConsole_Print(const char*, ...)
{
    return 0;
}

long zekConsole_Hide()
{
    return 0;
}

long zekKernel_StartFPSMonitor()
{
    return 0;
}

long zekKernel_StopFPSMonitor(float* averageFps, float* minimalFps, float* maximalFps,
                              float* averageVertices, float* averageFaces, float* averageDpCalls)
{
    // Each stop counts as one ended run, which is how BM_Update notices that playback finished
    // while being timed. All six results are written unconditionally, so no pointer may be null.
    ++runsEnded;
    *averageFps = 0.0f;
    *minimalFps = 0.0f;
    *maximalFps = 0.0f;
    *averageVertices = 0.0f;
    *averageFaces = 0.0f;
    *averageDpCalls = 0.0f;
    return 0;
}

void zekTune_StartMonitor() {}

void zekTune_StopMonitor() {}
}
