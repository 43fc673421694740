// The frame-rate monitor: a steady clock from Start to Stop and one record
// per marked frame.
#include "frame_log.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

struct Monitor {
    std::mutex lock;
    bool running = false;
    Clock::time_point start;
    Clock::time_point lastMark; // end of the last frame, or the start
    Clock::time_point stop;
    double timedTotal = 0.0; // sum of the given durations
    bool allTimed = true;    // every frame came from FrameDoneTimed
    std::vector<zekFrameRecord> frames;
};

Monitor& TheMonitor()
{
    static Monitor* monitor = new Monitor();
    return *monitor;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Total time of the run: the given durations when every frame was timed by
// the host, the monitor's own clock otherwise.
double TotalTime(const Monitor& m, Clock::time_point end)
{
    if (!m.frames.empty() && m.allTimed)
        return m.timedTotal;
    return Seconds(end - m.start);
}

void Record(Monitor& m, double time, double seconds, unsigned long vertices, unsigned long faces,
            unsigned long dpCalls)
{
    zekFrameRecord frame;
    frame.time = time;
    frame.frameMs = seconds * 1000.0;
    frame.vertices = vertices;
    frame.faces = faces;
    frame.dpCalls = dpCalls;
    m.frames.push_back(frame);
}

void Store(float* out, double value)
{
    if (out != nullptr)
        *out = static_cast<float>(value);
}

} // namespace

namespace qxkernel {

FrameLog SnapshotFrames()
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    FrameLog log;
    log.frames = m.frames;
    log.totalTime = TotalTime(m, m.running ? Clock::now() : m.stop);
    return log;
}

} // namespace qxkernel

extern "C" {

long zekKernel_StartFPSMonitor(void)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    m.frames.clear();
    m.timedTotal = 0.0;
    m.allTimed = true;
    m.running = true;
    m.start = Clock::now();
    m.lastMark = m.start;
    m.stop = m.start;
    return 0;
}

long zekKernel_StopFPSMonitor(float* averageFps, float* minimalFps, float* maximalFps,
                              float* averageVertices, float* averageFaces, float* averageDpCalls)
{
    {
        Monitor& m = TheMonitor();
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.running) {
            m.stop = Clock::now();
            m.running = false;
        }
    }
    const zekRunSummary summary = qxkernel::Summarize(qxkernel::SnapshotFrames());
    Store(averageFps, summary.averageFps);
    Store(minimalFps, summary.minimalFps);
    Store(maximalFps, summary.maximalFps);
    Store(averageVertices, summary.averageVertices);
    Store(averageFaces, summary.averageFaces);
    Store(averageDpCalls, summary.averageDpCalls);
    return 0;
}

int zekKernel_IsFPSMonitorRunning(void)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.running ? 1 : 0;
}

int zekKernel_FrameDone(unsigned long vertices, unsigned long faces, unsigned long dpCalls)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.running)
        return 0;
    const Clock::time_point now = Clock::now();
    const double seconds = Seconds(now - m.lastMark);
    m.lastMark = now;
    m.allTimed = false;
    Record(m, Seconds(now - m.start), seconds, vertices, faces, dpCalls);
    return 1;
}

int zekKernel_FrameDoneTimed(double seconds, unsigned long vertices, unsigned long faces,
                             unsigned long dpCalls)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.running || !std::isfinite(seconds) || seconds <= 0.0)
        return 0;
    // The frame ends `seconds` after the previous one; a later real-time
    // frame is measured from this mark.
    const double previousEnd = m.frames.empty() ? 0.0 : m.frames.back().time;
    m.lastMark = Clock::now();
    m.timedTotal += seconds;
    Record(m, previousEnd + seconds, seconds, vertices, faces, dpCalls);
    return 1;
}

unsigned long zekKernel_GetFrameCount(void)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    return static_cast<unsigned long>(m.frames.size());
}

int zekKernel_GetFrame(unsigned long index, zekFrameRecord* out)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    if (out == nullptr || index >= m.frames.size())
        return 0;
    *out = m.frames[index];
    return 1;
}

} // extern "C"
