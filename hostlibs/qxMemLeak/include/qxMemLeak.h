/*
 * qxMemLeak - the default allocation tracker of a qxCam host.
 *
 * The camera library registers every block right after it was made
 * (zekMemLeak_Alloc), reports every allocation that failed
 * (zekMemLeak_AllocFailed) and unregisters every block just before it is
 * released (zekMemLeak_Free). The tracker keeps each live block with its
 * allocation site (file and line, copied), counts the failed allocations and
 * keeps the size and site of the last one, and counts frees of addresses it
 * does not know. Registering an address that is already live replaces its
 * site and is counted as a duplicate.
 *
 * zekMemLeak_Report prints the blocks still live, in the order they were
 * registered, with their sites, to stderr. The same report is printed when
 * the library is unloaded or the process exits, if anything is left to
 * report (live blocks, failed allocations or unknown frees); a clean run
 * prints nothing.
 *
 * The functions may be called from any thread; a lock guards the records.
 */
#ifndef QXMEMLEAK_H
#define QXMEMLEAK_H

#if defined(_WIN32)
#if defined(QXMEMLEAK_BUILDING)
#define QXMEMLEAK_API __declspec(dllexport)
#else
#define QXMEMLEAK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QXMEMLEAK_API __attribute__((visibility("default")))
#else
#define QXMEMLEAK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- What the camera library calls ---------------------------------- */

/* Registers a live block. A null address is ignored (returns 0); otherwise
 * returns 1. A null file is recorded as "?". */
QXMEMLEAK_API int zekMemLeak_Alloc(void* address, const char* file, int line);

/* Records a failed allocation of `bytes` bytes at the site. Returns 1. */
QXMEMLEAK_API int zekMemLeak_AllocFailed(unsigned long bytes, const char* file, int line);

/* Unregisters a block. Returns 1 for a live block, 0 for an address the
 * tracker does not know (counted as an unknown free). A null address does
 * nothing and returns 1, like free(NULL). */
QXMEMLEAK_API int zekMemLeak_Free(void* address);

/* ---- For the host -------------------------------------------------- */

typedef struct zekMemLeakStats {
    unsigned long liveBlocks;      /* blocks registered and not yet freed */
    unsigned long totalAllocs;     /* every successful registration */
    unsigned long totalFrees;      /* frees of live blocks */
    unsigned long failedAllocs;    /* zekMemLeak_AllocFailed calls */
    unsigned long unknownFrees;    /* frees of addresses not live */
    unsigned long duplicateAllocs; /* registrations of an address already live */
} zekMemLeakStats;

/* Fills `out` (a null pointer is ignored). */
QXMEMLEAK_API void zekMemLeak_GetStats(zekMemLeakStats* out);

/* The last failed allocation, its file name cut to fit. */
typedef struct zekMemLeakFailure {
    unsigned long bytes;
    char file[128];
    int line;
} zekMemLeakFailure;

/* Copies the last failed allocation into `out`. Returns 1, or 0 when none
 * failed since the last reset (then `out` is left alone). */
QXMEMLEAK_API int zekMemLeak_GetLastFailure(zekMemLeakFailure* out);

/* 1 if `address` is a live block; its site is then copied into `file` (up
 * to `fileSize` characters with the terminating zero, if `file` is not null)
 * and `line` (if not null). 0 otherwise. */
QXMEMLEAK_API int zekMemLeak_IsLive(void* address, char* file, unsigned long fileSize, int* line);

/* Prints the live blocks with their sites, and the failure and unknown-free
 * counts, to stderr. Returns the number of live blocks. */
QXMEMLEAK_API unsigned long zekMemLeak_Report(void);

/* Forgets every block and clears all counts (for tests and for hosts that
 * start a new session). */
QXMEMLEAK_API void zekMemLeak_Reset(void);

#ifdef __cplusplus
}
#endif

#endif
