/*
 * qxFileIO - the default file library of a qxCam host.
 *
 * The four functions take the arguments of the Windows functions CreateFile,
 * WriteFile, ReadFile and CloseHandle and behave like them for what a host
 * needs: reading and writing whole files synchronously.
 *
 * On Windows they call those functions. Elsewhere they work on POSIX files:
 * - '\' in a path is taken as '/', so Windows-style relative paths work.
 * - desired access: GENERIC_READ, GENERIC_WRITE or both; anything else
 *   (including 0) fails.
 * - share mode: a file opened with share mode 0 cannot be opened again, by
 *   this process or by another that uses this library, until its handle is
 *   closed; the open fails instead. FILE_SHARE_READ lets later opens read,
 *   FILE_SHARE_WRITE lets them write, as on Windows: an open fails if it
 *   asks for an access the earlier handles do not share, or if it shares
 *   less than what the earlier handles hold.
 * - creation disposition: CREATE_NEW (fails if the file exists),
 *   CREATE_ALWAYS (creates, or truncates an existing file), OPEN_EXISTING
 *   (fails on a missing file), OPEN_ALWAYS (opens, or creates),
 *   TRUNCATE_EXISTING (fails on a missing file, needs GENERIC_WRITE).
 * - the security attributes, the flags and attributes and the template are
 *   not used; directories cannot be opened.
 *
 * Every failure of zekCreateFile gives INVALID_HANDLE_VALUE (-1). Reads and
 * writes transfer at the handle's position and move it on; the count behind
 * their fourth argument is always set (when that pointer is not null), to 0
 * when nothing moved. They return nonzero on success and 0 on failure; a
 * read at the end of the file succeeds with a count of 0. An overlapped
 * (asynchronous) transfer is refused. Closing an unknown or invalid handle
 * returns 0.
 */
#ifndef QXFILEIO_H
#define QXFILEIO_H

#if defined(_WIN32)
#if defined(QXFILEIO_BUILDING)
#define QXFILEIO_API __declspec(dllexport)
#else
#define QXFILEIO_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QXFILEIO_API __attribute__((visibility("default")))
#else
#define QXFILEIO_API
#endif

#if defined(_WIN32)
#include <windows.h>
#else
/* The Windows file-API names the interface uses. */
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000UL
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000UL
#endif
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x1UL
#endif
#ifndef FILE_SHARE_WRITE
#define FILE_SHARE_WRITE 0x2UL
#endif
#ifndef FILE_SHARE_DELETE
#define FILE_SHARE_DELETE 0x4UL
#endif
#ifndef CREATE_NEW
#define CREATE_NEW 1UL
#endif
#ifndef CREATE_ALWAYS
#define CREATE_ALWAYS 2UL
#endif
#ifndef OPEN_EXISTING
#define OPEN_EXISTING 3UL
#endif
#ifndef OPEN_ALWAYS
#define OPEN_ALWAYS 4UL
#endif
#ifndef TRUNCATE_EXISTING
#define TRUNCATE_EXISTING 5UL
#endif
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x80UL
#endif
#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((void*)~(unsigned long)0)
#endif
/* Opaque here: the library never looks inside them. */
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
typedef struct _OVERLAPPED OVERLAPPED;
#endif

#ifdef __cplusplus
extern "C" {
#endif

QXFILEIO_API void* zekCreateFile(const char* path, unsigned long desiredAccess,
                                 unsigned long shareMode, SECURITY_ATTRIBUTES* security,
                                 unsigned long creationDisposition,
                                 unsigned long flagsAndAttributes, void* templateFile);
QXFILEIO_API int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                              unsigned long* bytesWritten, OVERLAPPED* overlapped);
QXFILEIO_API int zekReadFile(void* handle, void* buffer, unsigned long byteCount,
                             unsigned long* bytesRead, OVERLAPPED* overlapped);
QXFILEIO_API int zekCloseHandle(void* handle);

#ifdef __cplusplus
}
#endif

#endif
