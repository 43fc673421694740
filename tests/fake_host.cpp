/*
 * Implements the host's file, leak-tracking, console and monitor functions on one global record,
 * so that a test can steer them beforehand and read afterwards what was called. A file call goes
 * from the handle through openFiles to a path, and from there to the bytes in fakeHost.files; the
 * leak-tracking calls keep the map of live blocks. A test calls Reset first, because that also
 * installs the hook through which allocations are made to fail.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/host_api.h"
#include "testing/test_hooks.h"

FakeHost fakeHost;

namespace {

// State of one open handle. The read offset is position, which writes ignore because they append;
// moved totals the bytes transferred through the handle and is what the transfer limits are
// measured against.
struct OpenFile {
    std::string path;
    size_t position = 0;
    long moved = 0;
};

std::map<int, OpenFile> openFiles;
// Reset does not set this back, so a handle kept from an earlier test cannot match one opened
// later.
int nextHandle = 100;

// Returning true makes the allocation fail. Calls are counted even when no failure is set, so a
// test can aim at the next allocation with failAt = allocCalls + 1.
bool FailHook(unsigned long, const char*, int)
{
    ++fakeHost.allocCalls;
    if (fakeHost.failAt != 0 && fakeHost.allocCalls == fakeHost.failAt)
        return true;
    return fakeHost.failFrom != 0 && fakeHost.allocCalls >= fakeHost.failFrom;
}

int HandleId(void* handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

} // namespace

void FakeHost::Reset()
{
    *this = FakeHost();
    // The open files live outside FakeHost, so the assignment above does not reach them.
    openFiles.clear();
    trackedAllocFailHook = FailHook;
}

// Matches the start of the logged text, so a bare function name finds a call whatever its
// arguments are. A prefix longer than the logged text does not match.
int FakeHost::IndexOf(const std::string& prefix) const
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

int FakeHost::Count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

extern "C" {

void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long shareMode,
                    SECURITY_ATTRIBUTES* security, unsigned long creationDisposition,
                    unsigned long flagsAndAttributes, void* templateFile)
{
    fakeHost.calls.push_back(std::string("zekCreateFile(") + path + ")");
    // Logged before any refusal, so creates also holds the failed attempts, while opens counts
    // successes only.
    fakeHost.creates.push_back({path, desiredAccess, shareMode, security != nullptr,
                                creationDisposition, flagsAndAttributes, templateFile != nullptr});
    if (fakeHost.failCreate)
        return QX_INVALID_HANDLE;
    if (creationDisposition == OPEN_EXISTING) {
        if (fakeHost.files.count(path) == 0)
            return QX_INVALID_HANDLE;
    } else if (creationDisposition == CREATE_ALWAYS) {
        // Creates the entry when the path is new and empties it when it exists.
        fakeHost.files[path].clear();
    } else {
        return QX_INVALID_HANDLE;
    }
    int id = nextHandle++;
    openFiles[id].path = path;
    fakeHost.openHandles.insert(id);
    ++fakeHost.opens;
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED*)
{
    fakeHost.calls.push_back("zekWriteFile(" + std::to_string(byteCount) + ")");
    *bytesWritten = 0;
    auto it = openFiles.find(HandleId(handle));
    if (it == openFiles.end())
        return 0;
    unsigned long n = byteCount;
    if (fakeHost.writeLimit >= 0) {
        // The limit covers all transfers of the handle, not each call: with a writeLimit of 10,
        // two writes of 8 bytes move 8 and then 2.
        long room = fakeHost.writeLimit - it->second.moved;
        if (room < 0)
            room = 0;
        if (static_cast<long>(n) > room)
            n = static_cast<unsigned long>(room);
    }
    std::vector<uint8_t>& bytes = fakeHost.files[it->second.path];
    const uint8_t* src = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), src, src + n);
    it->second.moved += static_cast<long>(n);
    *bytesWritten = n;
    // A short write reports failure, with the bytes that did move kept in the file and given in
    // bytesWritten.
    return n == byteCount;
}

int zekReadFile(void* handle, void* buffer, unsigned long byteCount, unsigned long* bytesRead,
                OVERLAPPED*)
{
    fakeHost.calls.push_back("zekReadFile(" + std::to_string(byteCount) + ")");
    *bytesRead = 0;
    auto it = openFiles.find(HandleId(handle));
    if (it == openFiles.end())
        return 0;
    const std::vector<uint8_t>& bytes = fakeHost.files[it->second.path];
    size_t left = bytes.size() - it->second.position;
    unsigned long n = byteCount;
    if (n > left)
        n = static_cast<unsigned long>(left);
    if (fakeHost.readLimit >= 0) {
        long room = fakeHost.readLimit - it->second.moved;
        if (room < 0)
            room = 0;
        if (static_cast<long>(n) > room)
            n = static_cast<unsigned long>(room);
    }
    if (n > 0)
        std::memcpy(buffer, bytes.data() + it->second.position, n);
    it->second.position += n;
    it->second.moved += static_cast<long>(n);
    *bytesRead = n;
    // A short read, even one of 0 bytes at the end of the file, still succeeds as ReadFile does on
    // Windows; the caller has to compare bytesRead with what it asked for.
    return 1;
}

int zekCloseHandle(void* handle)
{
    fakeHost.calls.push_back("zekCloseHandle");
    int id = HandleId(handle);
    // Closing a handle twice, or an unknown one, returns 0 and leaves closes alone, so closes
    // counts each opened handle once at most.
    if (fakeHost.openHandles.erase(id) == 0)
        return 0;
    openFiles.erase(id);
    ++fakeHost.closes;
    return 1;
}

int zekMemLeak_Alloc(void* address, const char* file, int line)
{
    fakeHost.calls.push_back("zekMemLeak_Alloc(" + std::string(file) + ":" + std::to_string(line) +
                             ")");
    if (fakeHost.onAlloc != nullptr)
        fakeHost.onAlloc(address);
    // A second report of the same address replaces its site here, while allocSites keeps an entry
    // for each report.
    fakeHost.live[address] = {file, line};
    fakeHost.allocSites.push_back({file, line});
    return 1;
}

int zekMemLeak_AllocFailed(unsigned long bytes, const char* file, int line)
{
    fakeHost.calls.push_back("zekMemLeak_AllocFailed(" + std::to_string(bytes) + "," +
                             std::string(file) + ":" + std::to_string(line) + ")");
    fakeHost.failures.push_back({bytes, file, line});
    return 1;
}

int zekMemLeak_Free(void* address)
{
    fakeHost.calls.push_back("zekMemLeak_Free");
    if (fakeHost.onFree != nullptr)
        fakeHost.onFree(address);
    // A block that was not reported as allocated, or was freed before, is only counted; the call
    // itself still succeeds, and the test checks unknownFrees.
    if (fakeHost.live.erase(address) == 0)
        ++fakeHost.unknownFrees;
    return 1;
}

void zekKernel_GetLaunchDirectory(char* buffer)
{
    fakeHost.calls.push_back("zekKernel_GetLaunchDirectory");
    // The caller's buffer must hold 256 bytes; a longer directory is cut and still ends in a zero.
    std::snprintf(buffer, 256, "%s", fakeHost.launchDirectory.c_str());
}

long zekConsole_Print(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Output past 511 characters is cut, so a test sees only the start of a longer message.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fakeHost.calls.push_back("zekConsole_Print");
    fakeHost.console.push_back(text);
    return 0;
}

long zekConsole_Hide()
{
    fakeHost.calls.push_back("zekConsole_Hide");
    return 0;
}

long zekKernel_StartFPSMonitor()
{
    fakeHost.calls.push_back("zekKernel_StartFPSMonitor");
    return 0;
}

// Hands out fakeHost.stats in parameter order, so a test sets the figures beforehand; all six
// pointers must be valid.
long zekKernel_StopFPSMonitor(float* averageFps, float* minimalFps, float* maximalFps,
                              float* averageVertices, float* averageFaces, float* averageDpCalls)
{
    fakeHost.calls.push_back("zekKernel_StopFPSMonitor");
    *averageFps = fakeHost.stats[0];
    *minimalFps = fakeHost.stats[1];
    *maximalFps = fakeHost.stats[2];
    *averageVertices = fakeHost.stats[3];
    *averageFaces = fakeHost.stats[4];
    *averageDpCalls = fakeHost.stats[5];
    return 0;
}

void zekTune_StartMonitor()
{
    fakeHost.calls.push_back("zekTune_StartMonitor");
}

void zekTune_StopMonitor()
{
    fakeHost.calls.push_back("zekTune_StopMonitor");
}
}
