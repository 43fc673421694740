/*
 * qxKernel - the default kernel library of a qxCam host: the launch
 * directory, the console, and the frame-rate and tuning monitors.
 *
 * The first block of functions is what the camera library calls. The rest is
 * for the host: it marks each rendered frame with zekKernel_FrameDone (or
 * zekKernel_FrameDoneTimed) and, after a run, can read every frame and a
 * summary of the run, or write them to files.
 *
 * Frame-rate monitor
 * ------------------
 * zekKernel_StartFPSMonitor clears the frames of the previous run and starts
 * the clock (a steady, monotonic clock). Each zekKernel_FrameDone marks the
 * end of one frame; its frame time is the time since the previous mark, for
 * the first frame the time since the start. Frames marked while the monitor
 * is not running are ignored. zekKernel_StopFPSMonitor stops the clock and
 * writes six values:
 *   average FPS   frames / total time
 *   minimal FPS   1 / longest frame time
 *   maximal FPS   1 / shortest frame time
 *   average vertices, faces and draw (DP) calls per frame.
 * With no frame marked, all six are 0. Frames of zero duration take no part
 * in the minimal and maximal FPS (their rate is unbounded).
 *
 * The total time is the real time from Start to Stop. A host that runs with a
 * fixed frame time marks frames with zekKernel_FrameDoneTimed instead: the
 * given duration is then that frame's time, and when every frame of a run was
 * marked that way the total time is the sum of the given durations, so the
 * statistics of such a run do not depend on the machine at all.
 *
 * The frames and the summary stay available after Stop (a second Stop
 * writes the same six values again) until the next Start.
 *
 * Marking a frame takes the same short time at any point of a run: frames
 * are kept in fixed chunks, and no mark moves or copies an earlier frame.
 * A run holds up to 4294967295 frames (about 40 bytes each on 64-bit
 * systems, 32 on 32-bit Windows); a mark beyond that, or one for which no
 * memory is left, is refused and the run goes on without it.
 *
 * Run summary
 * -----------
 * Beyond the six values, zekKernel_GetRunSummary gives:
 *   medianFps         1 / median frame time (for an even number of frames
 *                     the median is the mean of the two middle frame times)
 *   low1PercentFps    the average FPS of the slowest 1% of the frames by
 *                     frame time: their count / the sum of their times; the
 *                     slowest floor(frames / 100) frames, at least one
 *   low01PercentFps   the same for the slowest 0.1%: floor(frames / 1000),
 *                     at least one
 *   p99FrameMs        99th-percentile frame time in ms (nearest rank: the
 *                     frame at rank ceil(0.99 * frames) in ascending order)
 * While the monitor runs, the summary covers the frames so far and the total
 * time up to now.
 *
 * The console
 * -----------
 * zekConsole_Print writes to stdout and flushes. zekConsole_Hide only records
 * the request (zekConsole_IsHidden tells it); printing goes on.
 *
 * Launch directory
 * ----------------
 * The folder of the running executable with a trailing separator ('/' on
 * Linux, '\' on Windows), at most 255 characters and the terminating zero. If
 * that folder cannot be found, or does not fit in 255 characters, the
 * function writes an empty string: paths built on it are then relative to the
 * current directory, never a truncated, wrong folder. A host may set the
 * directory itself with zekKernel_SetLaunchDirectory.
 *
 * All functions are meant to be called from one thread, the host's frame
 * loop; none of them throws.
 */
#ifndef QXKERNEL_H
#define QXKERNEL_H

#if defined(_WIN32)
#if defined(QXKERNEL_BUILDING)
#define QXKERNEL_API __declspec(dllexport)
#else
#define QXKERNEL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QXKERNEL_API __attribute__((visibility("default")))
#else
#define QXKERNEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- What the camera library calls ---------------------------------- */

/* Writes the launch directory into `buffer`, which holds 256 characters (see
 * above). A null buffer is left alone. */
QXKERNEL_API void zekKernel_GetLaunchDirectory(char* buffer);

/* printf-like output to stdout, flushed at once. Returns the number of
 * characters written, or a negative value on an output error. */
QXKERNEL_API long zekConsole_Print(const char* format, ...);

/* Records a request to hide the console. Returns 0. */
QXKERNEL_API long zekConsole_Hide(void);

/* Clears the previous run and starts the frame-rate monitor. Returns 0. */
QXKERNEL_API long zekKernel_StartFPSMonitor(void);

/* Stops the frame-rate monitor and writes the six statistics, one through
 * each pointer (null pointers are skipped). Returns 0. */
QXKERNEL_API long zekKernel_StopFPSMonitor(float* averageFps, float* minimalFps, float* maximalFps,
                                           float* averageVertices, float* averageFaces,
                                           float* averageDpCalls);

/* The tuning monitor only marks the time of its start and stop. */
QXKERNEL_API void zekTune_StartMonitor(void);
QXKERNEL_API void zekTune_StopMonitor(void);

/* ---- For the host -------------------------------------------------- */

/* Sets the directory that zekKernel_GetLaunchDirectory writes. It should end
 * with a path separator. Null or "" goes back to the executable's folder.
 * Returns 1, or 0 (and changes nothing) for a string of more than 255
 * characters. */
QXKERNEL_API int zekKernel_SetLaunchDirectory(const char* directory);

/* 1 after zekConsole_Hide, 0 before it or after zekConsole_Show. */
QXKERNEL_API int zekConsole_IsHidden(void);
QXKERNEL_API void zekConsole_Show(void);

/* 1 between zekKernel_StartFPSMonitor and zekKernel_StopFPSMonitor. */
QXKERNEL_API int zekKernel_IsFPSMonitorRunning(void);

/* Marks the end of a frame with its vertex, face and draw-call counts, timed
 * by the monitor's clock. Returns 1, or 0 when the monitor is not running or
 * the frame cannot be stored (see above; nothing is recorded). */
QXKERNEL_API int zekKernel_FrameDone(unsigned long vertices, unsigned long faces,
                                     unsigned long dpCalls);

/* Marks the end of a frame that lasted `seconds`, which must be finite and
 * greater than 0. Returns 1, or 0 when the monitor is not running, the
 * duration is refused or the frame cannot be stored (nothing is recorded). */
QXKERNEL_API int zekKernel_FrameDoneTimed(double seconds, unsigned long vertices,
                                          unsigned long faces, unsigned long dpCalls);

/* One marked frame. `time` is the end of the frame in seconds since the
 * start of the monitor; `frameMs` its duration in milliseconds. */
typedef struct zekFrameRecord {
    double time;
    double frameMs;
    unsigned long vertices, faces, dpCalls;
} zekFrameRecord;

/* Number of frames of the current or last run. */
QXKERNEL_API unsigned long zekKernel_GetFrameCount(void);

/* Copies frame `index` (from 0) into `out`. Returns 1, or 0 for an index out
 * of range or a null `out` (left alone). */
QXKERNEL_API int zekKernel_GetFrame(unsigned long index, zekFrameRecord* out);

/* Summary of the current or last run; rates in frames per second. */
typedef struct zekRunSummary {
    double averageFps;
    double minimalFps;
    double maximalFps;
    double medianFps;
    double low1PercentFps;
    double low01PercentFps;
    double p99FrameMs;
    double averageVertices;
    double averageFaces;
    double averageDpCalls;
    unsigned long frameCount;
    double totalTime; /* seconds */
} zekRunSummary;

/* Fills `out`. Returns 1 when the run has at least one frame, 0 when it has
 * none (all fields 0) or `out` is null. */
QXKERNEL_API int zekKernel_GetRunSummary(zekRunSummary* out);

/* The two files below write every number in the C locale whatever the
 * process's locale ('.' as the decimal point, no grouping), a fraction as
 * the shortest text that reads back as exactly the double the monitor holds
 * (an exponent where that is shorter, as in 1e-05), so a reader gets every
 * digit of a run of any length. Both write `path` in place (fopen "wb"). */

/* Writes the run summary as one JSON object: "schema": 1 (the version of the
 * run-data format), then "frame_count", "total_time", "average_fps",
 * "minimal_fps", "maximal_fps", "median_fps", "low_1_percent_fps",
 * "low_0_1_percent_fps", "p99_frame_ms", "average_vertices", "average_faces"
 * and "average_draw_calls", in this order; a rate that overflows (a frame
 * shorter than 1e-308 s) is null. Returns 1, or 0 when the file cannot be
 * written. */
QXKERNEL_API int zekKernel_WriteRunSummaryJson(const char* path);

/* Writes one CSV line per frame under the header
 * "frame,time,frame_ms,vertices,faces,draw_calls": frame counts from 1, time
 * is the end of the frame in seconds since the monitor's start, frame_ms its
 * duration in milliseconds. Returns 1, or 0 when the file cannot be
 * written. */
QXKERNEL_API int zekKernel_WriteFramesCsv(const char* path);

/* Seconds between the last zekTune_StartMonitor and zekTune_StopMonitor, 0
 * before the first complete pair. */
QXKERNEL_API double zekTune_GetElapsed(void);

#ifdef __cplusplus
}
#endif

#endif
