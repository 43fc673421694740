/*
 * qxCam - a scripted fly-through camera for real-time 3D hosts.
 *
 * The host records a path as knots (a position and a look direction). The
 * library closes it into a loop, fits a cubic Bezier curve through the knot
 * positions, derives one banked orientation per knot, saves and loads paths
 * in a small binary file, and during playback writes a view matrix every
 * frame. A run lasts a set number of loops and ends with a statistics report
 * printed to the host console, so the same flight is a repeatable benchmark.
 *
 * Conventions
 * -----------
 * - Vectors are row vectors: a point v is transformed as v * M.
 * - Matrices are row-major: m[r][c] is row r, column c. The translation of a
 *   view matrix is in row 3.
 * - World up is +y. An unrolled camera looking along +z has the identity
 *   orientation; its right vector is +x (a left-handed view, as in Direct3D).
 * - Angles are in radians. Distances along a path are measured along the
 *   straight chords between knots, not along the curve.
 * - All values are 32-bit floats.
 * - The results are the same bits in every build for one platform: with GCC
 *   or Clang, at any optimisation level, for any x86 target. Sines, square
 *   roots and arc tangents come from the platform's C library, so a Windows
 *   and a Linux build may differ in the last bit.
 * - qxResult is 32 bits everywhere. The host libraries' counts and sizes
 *   are unsigned long, which stays 32 bits in the 64-bit Windows DLLs as in
 *   the 32-bit ones (only pointers grow), so the interface is the same in
 *   both; on 64-bit Linux it is 64 bits.
 * - There is one camera per process. Every function must be called from one
 *   thread at a time (the host's frame loop); none blocks, none allocates per
 *   frame, none throws.
 * - Results are S_OK (0) or E_FAIL (0x80004005). Without a camera (before
 *   quorFlyCam_Initialize or after quorFlyCam_Finalize) every result-returning
 *   function answers E_FAIL, the getters answer 0, quorFlyCam_SetPosition does
 *   nothing and quorFlyCam_Finalize answers S_OK.
 * - Pointer arguments are never tested for null: the host passes valid
 *   storage.
 *
 * Paths
 * -----
 * - A path of n knots whose last knot is the closing copy of the first has
 *   n - 1 segments; the last one ends at knot 0, so playback loops.
 * - Orientation keys exist after each rebuild (StopRecording, LoadPath,
 *   SetBank), one per knot but the last. Wherever there are knots but no keys
 *   (Play during a recording, a path of one knot, a key array that could not
 *   be allocated) no key is read: the orientation is the identity.
 * - A path of one knot is one segment of length 0 from knot 0 to itself.
 *   Within a segment of length 0 the camera stands at its start (t = 0).
 * - The curve holds the first 1024 knots; beyond them a path is flown knot
 *   to knot: the camera stands at the knot that starts each such segment.
 * - Knots need not be finite. A position or orientation that would not be
 *   finite keeps the previous one, and a chord whose length is not finite
 *   (a knot that is not, or two knots too far apart for a float) is passed
 *   over like one of length 0, so every view matrix stays finite while the
 *   camera's position does and every run ends.
 * - Nothing ever reads outside the knot or key arrays, and every step of
 *   playback finishes in time bounded by the knot count.
 *
 * The library calls three host libraries (qxFileIO, qxMemLeak, qxKernel). The
 * project ships default implementations; a host may ship its own with the
 * same functions instead.
 */
#ifndef QXCAM_H
#define QXCAM_H

#include <stdint.h>

/* The library's version; the build refuses to configure when these differ
 * from the project's version, so the header, the packages and the shared
 * library's version always agree. */
#define QXCAM_VERSION_MAJOR 1
#define QXCAM_VERSION_MINOR 0
#define QXCAM_VERSION_PATCH 0
/* Version as one number: major * 10000 + minor * 100 + patch. */
#define QXCAM_VERSION 10000
/* Version as text, "major.minor.patch", as the programs' --version print it. */
#define QXCAM_VERSION_STRING "1.0.0"

/* The most knots a path file may hold (its count field, the closing copy
 * included). quorFlyCam_LoadPath refuses a larger count with E_FAIL before it
 * reads a knot, so every load ends quickly whatever the file says: the knot
 * array grows ten knots at a time, so a load of N knots copies about
 * N * N / 20 of them, some 13 million (320 MB) at the limit (the time it
 * takes is in docs/benchmarks.md). */
#define QXCAM_MAX_FILE_KNOTS 16384

/* QXCAM_API marks the exported functions. Define QXCAM_STATIC when the
 * library's objects are linked into the program directly. */
#if defined(QXCAM_STATIC)
#define QXCAM_API
#elif defined(_WIN32)
#if defined(QXCAM_BUILDING)
#define QXCAM_API __declspec(dllexport)
#else
#define QXCAM_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QXCAM_API __attribute__((visibility("default")))
#else
#define QXCAM_API
#endif

#ifdef __cplusplus
#define QXCAM_EXTERN_C extern "C"
#else
#define QXCAM_EXTERN_C
#endif

#define QXCAM_FUNC QXCAM_EXTERN_C QXCAM_API

/* Result codes: 32 bits, the same values as the Windows HRESULTs. */
#if defined(_WIN32)
typedef long qxResult;
#else
typedef int32_t qxResult;
#endif
#ifndef S_OK
#define S_OK ((qxResult)0)
#endif
#ifndef E_FAIL
#define E_FAIL ((qxResult)0x80004005)
#endif

/* Camera state, as quorFlyCam_GetState reports it. */
typedef enum FC_STATE {
    FC_UNINITIALIZED = 0, /* no camera exists */
    FC_RECORDING = 1,     /* a recording was started */
    FC_PLAYING = 2,       /* playback runs; quorFlyCam_Update advances */
    FC_STOPPED = 3        /* stopped or paused: the two look the same */
} FC_STATE;

/* Three consecutive 32-bit floats. Any layout-compatible type of the host
 * (a D3DXVECTOR3, a float[3]) may be passed by casting its address. */
typedef struct qxVec3 {
    float x, y, z;
} qxVec3;

/* Sixteen consecutive 32-bit floats, row-major: m[r][c]. */
typedef struct qxMatrix4 {
    float m[4][4];
} qxMatrix4;

/* ---- Lifecycle --------------------------------------------------------- */

/* Creates the camera and makes it current: state FC_STOPPED at the origin,
 * identity orientation, speed 75, bank 5, one loop, an empty path. Returns
 * S_OK, or E_FAIL when the record could not be allocated (the failure is
 * reported to the allocation tracker and no camera exists afterwards). A
 * second call without quorFlyCam_Finalize first releases the earlier camera
 * and its path, so nothing leaks; its path is gone. */
QXCAM_FUNC qxResult quorFlyCam_Initialize(void);

/* Releases the path and the camera record; afterwards there is no camera.
 * Always S_OK, also when there was no camera. */
QXCAM_FUNC qxResult quorFlyCam_Finalize(void);

/* ---- Recording --------------------------------------------------------- */

/* Empties the path (knots and keys) and enters FC_RECORDING, from any state.
 * Monitors started by quorFlyCam_Play are not stopped. S_OK, or E_FAIL
 * without a camera. */
QXCAM_FUNC qxResult quorFlyCam_StartRecording(void);

/* Appends one knot: copies of *position and *direction (both are read before
 * anything is stored, so they may alias). The direction is stored as given,
 * not normalised. Appends in any state and does not rebuild the path: the
 * curve and the keys follow at the next StopRecording, SetBank or LoadPath.
 * S_OK; E_FAIL without a camera, or when the knot array could not grow (the
 * knot is then not stored and the path is unchanged). */
QXCAM_FUNC qxResult quorFlyCam_AddKnot(const qxVec3* position, const qxVec3* direction);

/* Stores the closed flag, appends a copy of knot 0 (when there is one) so
 * that the path ends where it began, rebuilds the curve and the keys, and
 * rewinds to knot 0 in FC_STOPPED. closed only changes how the curve leaves
 * the first knot and reaches the last; the copy is appended either way, also
 * on an already closed path. S_OK; E_FAIL without a camera, or when an
 * allocation failed: if the copy could not be appended the path and the
 * state are left as they were; if the keys could not be built the path has
 * no keys (playback then uses the identity orientation) but is rewound. */
QXCAM_FUNC qxResult quorFlyCam_StopRecording(int32_t closed);

/* ---- Path files -------------------------------------------------------- */

/* Writes the knots as they stand into a path file: a 26-byte header
 * "FLY CAM PATH (1.0.0.0000)" with its zero byte, the knot count as a
 * little-endian int32, and 24 bytes (six floats) per knot. A name holding a
 * ':' (on Linux also one starting with '/') is a complete path, used as is;
 * any other names <launch directory>base\__worlds\<name>.quorFlyCam, and may
 * hold backslashes for subfolders (mapped to '/' on Linux by qxFileIO). An
 * existing file is replaced. The file is created with GENERIC_WRITE, share
 * mode 0 and CREATE_ALWAYS, and the header, the count and each knot are
 * written in a call of their own (the default qxFileIO gathers them into one
 * system call). S_OK; E_FAIL without a camera, when the path would exceed
 * 255 characters, when the file cannot be created, or on a short write (the
 * file is closed at once; the default qxFileIO then leaves the old file, or
 * no file, under the name). The camera never changes. */
QXCAM_FUNC qxResult quorFlyCam_SavePath(const char* name);

/* Reads a path file (name rule as for quorFlyCam_SavePath) and, only when
 * the whole file is good, replaces the path with its knots, rebuilds, and
 * rewinds to knot 0 in FC_STOPPED. A negative or zero count gives an empty
 * path; bytes after the last knot are ignored. The file holds no closed
 * flag: the curve is built with the flag of this camera's last
 * quorFlyCam_StopRecording (0 on a new camera). All or nothing: on E_FAIL
 * (no camera, a path over 255 characters, a missing file, a short or wrong
 * header, a short count, a count above QXCAM_MAX_FILE_KNOTS, a short knot,
 * an allocation failure) the camera is exactly as it was. Every opened file
 * is closed. A loaded path of one knot has no keys. Knots that are not
 * finite are loaded as they are (see Paths above). The file is opened for
 * reading with share mode 0, so a load
 * fails with E_FAIL while another handle, in this or another process, has
 * the same file open. */
QXCAM_FUNC qxResult quorFlyCam_LoadPath(const char* name);

/* ---- Playback ---------------------------------------------------------- */

/* Enters FC_PLAYING from any state, then starts the host's frame-rate and
 * tuning monitors and hides its console. Does not rewind: after Pause the
 * run resumes where it stood. S_OK, or E_FAIL without a camera. */
QXCAM_FUNC qxResult quorFlyCam_Play(void);

/* Rewinds to knot 0 in FC_STOPPED: loop counter, distances and progress 0.
 * The monitors are not stopped and no report is printed. S_OK, or E_FAIL
 * without a camera. */
QXCAM_FUNC qxResult quorFlyCam_Stop(void);

/* Enters FC_STOPPED and changes nothing else, so Play resumes. S_OK, or
 * E_FAIL without a camera. */
QXCAM_FUNC qxResult quorFlyCam_Pause(void);

/* Advances the camera by dt * speed along the chords, while FC_PLAYING, and
 * writes the view matrix (all 16 entries) to *view: the translation by
 * -position followed by the rotation of the orientation, row-vector
 * convention. When the camera passes the end of its last loop the run ends
 * in the same call: the host's monitors are stopped, the report is printed
 * to its console, the camera is rewound and the matrix shows knot 0. Without
 * knots the call just enters FC_STOPPED (no report). A step that is not
 * finite leaves the camera where it is. Any step finishes in time bounded by
 * the knot count. The matrices are the same bit for bit whatever came before
 * (a pause, a bank change, another camera). In every other state nothing
 * happens and *view is not written. S_OK, or E_FAIL without a camera. */
QXCAM_FUNC qxResult quorFlyCam_Update(float dt, qxMatrix4* view);

/* Seeks the segment and the distance into it that lie `distance` along the
 * chords from knot 0, continuing around the loop when beyond the length
 * (no loop is counted). Position and orientation follow at the next advance;
 * the state, the loop counter and the progress do not change. A negative
 * distance selects segment 0 with that negative remainder. A distance that
 * is not finite changes nothing, and neither does a distance of 0 or more on
 * a path without knots or without length. The cost is bounded by the knot
 * count, whatever the distance. Does nothing without a camera. */
QXCAM_FUNC void quorFlyCam_SetPosition(float distance);

/* ---- Settings ---------------------------------------------------------- */

/* Stores the speed (distance per unit of dt), unchecked. S_OK, or E_FAIL
 * without a camera. */
QXCAM_FUNC qxResult quorFlyCam_SetSpeed(float speed);

/* Stores the bank factor (0 = no roll; larger rolls harder into turns) and
 * rebuilds the keys; the curve too, unless it still holds exactly this
 * camera's knots (the bank does not shape it). It does not rewind: the
 * orientation changes at the next advance or rewind. E_FAIL without a
 * camera or while FC_PLAYING (nothing changes then), or when the keys could
 * not be allocated (the path then has no keys); else S_OK. A bank that
 * makes a roll undefined (NaN, or a negative bank in a very tight turn)
 * leaves that key unrolled. */
QXCAM_FUNC qxResult quorFlyCam_SetBank(float bank);

/* Stores the number of loops a run lasts, unchecked; 0 or less ends a run at
 * the first knot passed. S_OK, or E_FAIL without a camera. */
QXCAM_FUNC qxResult quorFlyCam_SetNumLoops(int32_t loops);

/* ---- Queries ----------------------------------------------------------- */

/* The length of the polyline through the knots as they stand, the closing
 * chord included after StopRecording; 0 with fewer than two knots or
 * without a camera. */
QXCAM_FUNC float quorFlyCam_GetLength(void);

/* Copies the current position to *out. S_OK, or E_FAIL without a camera. */
QXCAM_FUNC qxResult quorFlyCam_GetPosition(qxVec3* out);

/* The state; FC_UNINITIALIZED without a camera. */
QXCAM_FUNC FC_STATE quorFlyCam_GetState(void);

/* Distance travelled in this run as a percentage of the path length, summed
 * over the loops (up to about 100 * loops). 0 after a rewind, when the path
 * length is 0, and without a camera; never NaN or infinite. */
QXCAM_FUNC float quorFlyCam_GetProgress(void);

/* Loops completed in this run: 0 to loops - 1, back to 0 when the run ends.
 * 0 without a camera. */
QXCAM_FUNC int32_t quorFlyCam_GetLoop(void);

#endif /* QXCAM_H */
