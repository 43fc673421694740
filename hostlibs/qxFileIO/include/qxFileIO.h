/*
 * qxFileIO - the default file library of a qxCam host.
 *
 * The four functions take the arguments of the Windows functions CreateFile,
 * WriteFile, ReadFile and CloseHandle and behave like them for what a host
 * needs: reading and writing whole files synchronously.
 *
 * Replacing a file (everywhere)
 * -----------------------------
 * CREATE_ALWAYS with GENERIC_WRITE never truncates the file it names. It
 * writes a new file beside it instead, in the same folder, named
 * ".<name>.<16 hex digits>.tmp" (the name cut to 200 bytes), and the name
 * keeps the old file, or stays missing, while the handle is open:
 * - a clean close, after every write of the handle transferred all it was
 *   given, flushes the new file to the disk, renames it over the name and
 *   flushes the folder (on Windows MoveFileEx with MOVEFILE_REPLACE_EXISTING
 *   and MOVEFILE_WRITE_THROUGH), then returns nonzero. Whenever the process
 *   stops, the name holds the old file or the new one, whole; a process
 *   killed before the close leaves the temporary file behind.
 * - a close after any failed or short write, or one whose flush or rename
 *   fails, removes the new file, leaves the old one as it was and returns 0.
 * - a symbolic link is followed: the file it leads to is replaced (a link
 *   that leads nowhere yet makes that file), the link stays.
 * - the new file keeps the old one's permission bits (on Windows its hidden,
 *   system, archive and not-indexed attributes); its owner is the writer.
 * - the old file is opened as the caller asked and held until the close, so
 *   that the open fails where an open in place would (no permission to
 *   write the file, the sharing rules below) and the sharing rules keep
 *   others out of it until then. A name that did not exist is not held: two
 *   handles may write it at once, and the last clean close wins. A handle
 *   that had the old file open goes on reading the old bytes.
 * - a folder that refuses the new file for want of permission, while the
 *   file itself may be written, gets the file truncated and written in
 *   place.
 * - a character device or FIFO (on Windows anything but a disk file) is
 *   written straight through: never truncated or replaced.
 * - a handle that only writes (GENERIC_WRITE alone) gathers its writes in
 *   a buffer of 64 KiB and hands them to the system a buffer at a time and
 *   at the close, before the flush: the new file is nobody's to see until
 *   the rename. What each write reports stays what an unbuffered write
 *   would report: a write is buffered only once the file system has
 *   reserved the room for it (fallocate on Linux, the file's allocation on
 *   Windows), in steps of the size of the file replaced (4 KiB to 64 KiB).
 *   A write that the file system cannot promise room for (a full disk or
 *   quota, the process's RLIMIT_FSIZE), one of 64 KiB or more, and every
 *   write on a file system that reserves nothing (other POSIX systems,
 *   Wine) go to the file at once, after what is buffered, with the
 *   system's own count. A buffered byte that the system then fails to
 *   write (an I/O error) makes that write, or the close, fail.
 * Every other disposition works on the file in place.
 *
 * On Windows the functions call the Windows ones, with the replacement
 * above. Elsewhere they work on POSIX files:
 * - '\' in a path is taken as '/', so Windows-style relative paths work.
 * - desired access: GENERIC_READ, GENERIC_WRITE or both; anything else
 *   (including 0) fails.
 * - what can be opened: a regular file; for GENERIC_WRITE alone, also a
 *   character device or a FIFO (a FIFO that no process reads fails at once,
 *   it is not waited for). Directories, sockets, block devices, and devices
 *   or FIFOs for reading cannot be opened.
 * - share mode: a file opened with share mode 0 cannot be opened again, by
 *   this process or by another that uses this library, until its handle is
 *   closed; the open fails instead. FILE_SHARE_READ lets later opens read,
 *   FILE_SHARE_WRITE lets them write, as on Windows: an open fails if it
 *   asks for an access the earlier handles do not share, or if it shares
 *   less than what the earlier handles hold. Devices and FIFOs are not
 *   files: share modes do not apply to them.
 * - creation disposition: CREATE_NEW (fails if the file exists),
 *   CREATE_ALWAYS (replaces, see above; needs GENERIC_WRITE), OPEN_EXISTING
 *   (fails on a missing file), OPEN_ALWAYS (opens, or creates),
 *   TRUNCATE_EXISTING (fails on a missing file, needs GENERIC_WRITE).
 * - the security attributes, the flags and attributes and the template are
 *   not used.
 * - a handle opened with GENERIC_READ alone and without FILE_SHARE_WRITE
 *   reads ahead: one system call brings in up to 64 KiB, and later reads are
 *   served from it. The sharing rules keep every writer of this library out
 *   meanwhile, so the bytes are those an unbuffered read would give; a
 *   program that writes the file without this library, ignoring the lock,
 *   is seen once the bytes read ahead are used up. Every other handle reads
 *   straight from the file.
 *
 * Every failure of zekCreateFile gives INVALID_HANDLE_VALUE (-1). Reads and
 * writes transfer at the handle's position and move it on; the count behind
 * their fourth argument is always set (when that pointer is not null), to 0
 * when nothing moved. They return nonzero on success and 0 on failure; a
 * read at the end of the file succeeds with a count of 0. A transfer of a
 * byte count above 0 from or to a null pointer fails. An overlapped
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
