// The host library functions as the camera calls them, each declared once
// with the types the camera passes. They live in the host's sibling
// libraries qxFileIO, qxMemLeak and qxKernel (the project ships default
// ones); the camera imports them and never defines them. A string the
// camera passes is never written through, so it is a const char*: the same
// C function as a host's char* one.
#ifndef QXCAM_HOST_HOST_API_H
#define QXCAM_HOST_HOST_API_H

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#else
// The Windows file-API values the camera passes, with their Windows
// meaning.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define CREATE_ALWAYS 2UL
#define OPEN_EXISTING 3UL
#define FILE_ATTRIBUTE_NORMAL 0x80UL
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
typedef struct _OVERLAPPED OVERLAPPED;
#endif

// The failed-open handle, Windows' INVALID_HANDLE_VALUE.
#define QX_INVALID_HANDLE ((void*)(~(uintptr_t)0))

extern "C" {

// qxFileIO: CreateFile / WriteFile / ReadFile / CloseHandle semantics.
void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long shareMode,
                    SECURITY_ATTRIBUTES* security, unsigned long creationDisposition,
                    unsigned long flagsAndAttributes, void* templateFile);
int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED* overlapped);
int zekReadFile(void* handle, void* buffer, unsigned long byteCount, unsigned long* bytesRead,
                OVERLAPPED* overlapped);
int zekCloseHandle(void* handle);

// qxMemLeak: the allocation tracker.
int zekMemLeak_Alloc(void* address, const char* file, int line);
int zekMemLeak_AllocFailed(unsigned long bytes, const char* file, int line);
int zekMemLeak_Free(void* address);

// qxKernel: launch directory, console and monitors.
void zekKernel_GetLaunchDirectory(char* buffer);
long zekConsole_Print(const char* format, ...);
long zekConsole_Hide();
long zekKernel_StartFPSMonitor();
long zekKernel_StopFPSMonitor(float* averageFps, float* minimalFps, float* maximalFps,
                              float* averageVertices, float* averageFaces, float* averageDpCalls);
void zekTune_StartMonitor();
void zekTune_StopMonitor();
}

#endif
