// The frames of the current or last run of the frame-rate monitor, shared
// by the monitor and the run summary.
#ifndef QXKERNEL_FRAME_LOG_H
#define QXKERNEL_FRAME_LOG_H

#include "qxKernel.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace qxkernel {

// Frame records in fixed chunks under a fixed two-level directory: an
// append takes at most one chunk (and one directory page) and never moves a
// record, so marking a frame costs the same at the ten-millionth frame as
// at the first. Holds up to kCapacity records.
class FrameStore {
  public:
    static constexpr std::size_t kChunkBits = 13; // 8192 records per chunk
    static constexpr std::size_t kPageBits = 10;  // 1024 chunks per directory page
    static constexpr std::size_t kTopPages = 512;
    // The most frames an unsigned long counts on Windows.
    static constexpr std::size_t kCapacity = 0xffffffffUL;
    static_assert((static_cast<unsigned long long>(kTopPages) << (kPageBits + kChunkBits)) >
                      kCapacity,
                  "the directory holds every frame a run can count");

    FrameStore();
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Forgets every record and gives their memory back.
    void Clear();
    // False, and nothing stored, when the store is full or no memory is left.
    bool Append(const zekFrameRecord& frame);
    std::size_t Size() const
    {
        return size_;
    }
    // Record `index`, which must be below Size().
    const zekFrameRecord& operator[](std::size_t index) const;

  private:
    struct Page;
    std::unique_ptr<Page> pages_[kTopPages];
    std::size_t size_ = 0;
};

// Runs `use` under the monitor's lock with the frames of the current or
// last run and its total time in seconds (up to now while the monitor
// runs). Nothing may mark a frame meanwhile, so the frames are not copied.
void WithFrames(const std::function<void(const FrameStore& frames, double totalTime)>& use);

// The summary of a set of frames (all fields 0 when there is none).
zekRunSummary Summarize(const FrameStore& frames, double totalTime);

} // namespace qxkernel

#endif
