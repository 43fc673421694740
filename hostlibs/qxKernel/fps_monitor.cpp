// The frame-rate monitor: a steady clock from Start to Stop and one record
// per marked frame.
#include "frame_log.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <new>

namespace qxkernel {

namespace {

constexpr std::size_t kChunkRecords = std::size_t{1} << FrameStore::kChunkBits;
// Both counts are powers of two, so subtracting 1 gives a mask, which Append and operator[] use to
// take an index apart.
constexpr std::size_t kPageChunks = std::size_t{1} << FrameStore::kPageBits;

// Left uninitialised: a chunk's memory is touched only as frames fill it.
struct Chunk {
    zekFrameRecord records[kChunkRecords];
};

} // namespace

// Defined here, ahead of the constructor and destructor, because the unique_ptr array in the
// header needs the complete type to delete a page.
struct FrameStore::Page {
    std::unique_ptr<Chunk> chunks[kPageChunks];
};

FrameStore::FrameStore() = default;
FrameStore::~FrameStore() = default;

void FrameStore::Clear()
{
    // Deleting a page also deletes its chunks through their own unique_ptrs; slots that were never
    // filled are null and cost nothing.
    for (std::unique_ptr<Page>& page : pages_)
        page.reset();
    size_ = 0;
}

bool FrameStore::Append(const zekFrameRecord& frame)
{
    if (size_ >= kCapacity)
        return false;
    // The index splits into page, chunk and record bits. Index 8400000 gives page 1 (8400000 >>
    // 23), leaving 11392, which is chunk 1 and record 3200.
    std::unique_ptr<Page>& page = pages_[size_ >> (kPageBits + kChunkBits)];
    if (!page) {
        // The nothrow form turns a lack of memory into a false return. If the chunk allocation
        // below then fails, the empty page stays and the next Append uses it.
        page.reset(new (std::nothrow) Page());
        if (!page)
            return false;
    }
    std::unique_ptr<Chunk>& chunk = page->chunks[(size_ >> kChunkBits) & (kPageChunks - 1)];
    if (!chunk) {
        // No parentheses after Chunk: with them all 8192 records would be zeroed here, inside the
        // marking of one frame.
        chunk.reset(new (std::nothrow) Chunk);
        if (!chunk)
            return false;
    }
    chunk->records[size_ & (kChunkRecords - 1)] = frame;
    // Counted only once the record is in place, so a refused append leaves the size and the
    // earlier records as they were.
    ++size_;
    return true;
}

// The index is not checked: one at or past Size() can reach a null page or chunk. The reference
// holds until Clear, since records never move.
const zekFrameRecord& FrameStore::operator[](std::size_t index) const
{
    const Page& page = *pages_[index >> (kPageBits + kChunkBits)];
    return page.chunks[(index >> kChunkBits) & (kPageChunks - 1)]
        ->records[index & (kChunkRecords - 1)];
}

} // namespace qxkernel

namespace {

using Clock = std::chrono::steady_clock;

// Every field below `lock` is read and written with it held; TotalTime and Record rely on their
// caller for that.
struct Monitor {
    std::mutex lock;
    bool running = false;
    Clock::time_point start;
    Clock::time_point lastMark; // end of the last frame, or the start
    Clock::time_point stop;
    double timedTotal = 0.0; // sum of the given durations
    bool allTimed = true;    // every frame came from FrameDoneTimed
    double lastEnd = 0.0;    // end of the last frame, seconds since the start
    qxkernel::FrameStore frames;
};

Monitor& TheMonitor()
{
    // Never deleted, so calls made while the process shuts down still find a live mutex and store.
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
    // The size test matters because `allTimed` starts out true: an empty run would otherwise
    // report 0 instead of its clock time. Three frames given as 0.02 s total 0.06 s, however long
    // they really took.
    if (m.frames.Size() > 0 && m.allTimed)
        return m.timedTotal;
    return Seconds(end - m.start);
}

bool Record(Monitor& m, double time, double seconds, unsigned long vertices, unsigned long faces,
            unsigned long dpCalls)
{
    zekFrameRecord frame;
    frame.time = time;
    frame.frameMs = seconds * 1000.0;
    frame.vertices = vertices;
    frame.faces = faces;
    frame.dpCalls = dpCalls;
    if (!m.frames.Append(frame))
        return false;
    // Moved on only after the append succeeds, so a refused frame does not shift the end times of
    // later ones.
    m.lastEnd = time;
    return true;
}

void Store(float* out, double value)
{
    if (out != nullptr)
        *out = static_cast<float>(value);
}

} // namespace

namespace qxkernel {

void WithFrames(const std::function<void(const FrameStore& frames, double totalTime)>& use)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    // `use` must not call back into functions that take this lock, as std::mutex is not recursive.
    use(m.frames, TotalTime(m, m.running ? Clock::now() : m.stop));
}

} // namespace qxkernel

extern "C" {

long zekKernel_StartFPSMonitor(void)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    m.frames.Clear();
    m.timedTotal = 0.0;
    m.allTimed = true;
    m.lastEnd = 0.0;
    m.running = true;
    m.start = Clock::now();
    m.lastMark = m.start;
    // Start, last mark and stop share one clock reading, so the first frame is measured from the
    // exact start.
    m.stop = m.start;
    return 0;
}

long zekKernel_StopFPSMonitor(float* averageFps, float* minimalFps, float* maximalFps,
                              float* averageVertices, float* averageFaces, float* averageDpCalls)
{
    Monitor& m = TheMonitor();
    zekRunSummary summary;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // Only a running monitor takes a new stop time; a repeated Stop keeps the old one and so
        // the same total.
        if (m.running) {
            m.stop = Clock::now();
            m.running = false;
        }
        // Summarized under the lock because the frames are passed by reference; the result is a
        // copy, written out after the lock is released.
        summary = qxkernel::Summarize(m.frames, TotalTime(m, m.stop));
    }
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
    // One reading serves as this frame's end and the next one's beginning, so no time falls
    // between frames. Marks at 0.016 s and 0.036 s give 16 ms and 20 ms.
    const Clock::time_point now = Clock::now();
    if (!Record(m, Seconds(now - m.start), Seconds(now - m.lastMark), vertices, faces, dpCalls))
        return 0;
    // A refused frame returns before this, so its time is counted in the next frame that is
    // stored.
    m.lastMark = now;
    // A single clock-timed frame switches the total of the whole run to the monitor's clock.
    m.allTimed = false;
    return 1;
}

int zekKernel_FrameDoneTimed(double seconds, unsigned long vertices, unsigned long faces,
                             unsigned long dpCalls)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    // A NaN or infinite duration would spoil `lastEnd` and `timedTotal` for the rest of the run.
    if (!m.running || !std::isfinite(seconds) || seconds <= 0.0)
        return 0;
    // The frame ends `seconds` after the previous one; a later real-time
    // frame is measured from this mark.
    if (!Record(m, m.lastEnd + seconds, seconds, vertices, faces, dpCalls))
        return 0;
    m.lastMark = Clock::now();
    // Given 0.02 and then 0.03, the frames end at 0.02 and 0.05 and this sum is 0.05.
    m.timedTotal += seconds;
    return 1;
}

unsigned long zekKernel_GetFrameCount(void)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    // The cast loses nothing, as kCapacity fits in 32 bits.
    return static_cast<unsigned long>(m.frames.Size());
}

int zekKernel_GetFrame(unsigned long index, zekFrameRecord* out)
{
    Monitor& m = TheMonitor();
    std::lock_guard<std::mutex> guard(m.lock);
    // The range check has to come before the lookup, which makes none itself.
    if (out == nullptr || index >= m.frames.Size())
        return 0;
    *out = m.frames[index];
    return 1;
}

} // extern "C"
