// The writes of a file that replaces another, gathered into few system
// calls, on every system. The new file is private until its close renames
// it over the name, so nobody can see when its bytes reach it; what must
// stay as it was is what each write reports. A write is therefore taken
// into the buffer only once the file system has promised the room for it
// (the system's Reserve): a write that would run out of room or past the
// process's file size limit, or one on a file system that makes no
// promises, goes straight to the file after what is buffered, and reports
// the system's own count.
#ifndef QXFILEIO_WRITE_BUFFER_H
#define QXFILEIO_WRITE_BUFFER_H

#include <cstdint>
#include <cstring>
#include <memory>

namespace qxfileio {

// What one buffer holds: larger writes go straight through.
constexpr std::size_t kWriteBufferBytes = 64 * 1024;
// The room is reserved a page at a time at least.
constexpr std::uint64_t kReservePage = 4096;

enum class Reservation {
    Made,        // the file may grow to the size asked for without a failed write
    NoRoom,      // it may not: the disk or a quota is full, or a limit is reached
    Unsupported, // the file system reserves nothing: every write goes through
};

// `Reserve(size)` asks that the file may grow to `size` bytes; `Write(data,
// count)` writes at the file's position and returns the bytes written,
// fewer on a failure. Both are the system's.
class WriteBuffer {
  public:
    // `replacedBytes`: the size of the file this one replaces (0 for none).
    // The room is reserved in steps of that size, so that a file saved over
    // its last save reserves it once, and of a buffer's worth for a new one.
    explicit WriteBuffer(std::uint64_t replacedBytes)
        : bytes_(new char[kWriteBufferBytes]),
          step_(replacedBytes == 0 ? kWriteBufferBytes : RoundUp(replacedBytes, kReservePage))
    {
        if (step_ > kWriteBufferBytes)
            step_ = kWriteBufferBytes;
    }

    // Takes `count` bytes and returns what the write reports: all of them,
    // or what the system wrote of them when they went straight through. 0
    // also when bytes buffered earlier could not be written.
    template <typename Reserve, typename Write>
    std::size_t Accept(const char* data, std::size_t count, Reserve reserve, Write write)
    {
        if (used_ + count > kWriteBufferBytes && !Flush(write))
            return 0;
        if (count < kWriteBufferBytes && Promised(written_ + used_ + count, reserve)) {
            std::memcpy(bytes_.get() + used_, data, count);
            used_ += count;
            return count;
        }
        if (!Flush(write))
            return 0;
        const std::size_t done = write(data, count);
        written_ += done;
        return done;
    }

    // Writes what is buffered; false when the system wrote less.
    template <typename Write> bool Flush(Write write)
    {
        const std::size_t count = used_;
        used_ = 0;
        if (count == 0)
            return true;
        const std::size_t done = write(bytes_.get(), count);
        written_ += done;
        return done == count;
    }

    // Bytes handed to the file so far.
    std::uint64_t Written() const
    {
        return written_;
    }

    // Whether room was reserved past the last byte written. Where a
    // reservation makes the file that long (fallocate), its size is cut back
    // to Written() before it is used.
    bool ReservedPastTheEnd() const
    {
        return reserved_ > written_;
    }

  private:
    static std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step)
    {
        return (value + step - 1) / step * step;
    }

    template <typename Reserve> bool Promised(std::uint64_t end, Reserve reserve)
    {
        if (end <= reserved_)
            return true;
        if (unsupported_)
            return false;
        // A step ahead, else just what this write needs.
        std::uint64_t size = RoundUp(end, step_);
        Reservation made = reserve(size);
        if (made == Reservation::NoRoom && size != end) {
            size = end;
            made = reserve(size);
        }
        if (made == Reservation::Unsupported)
            unsupported_ = true;
        if (made != Reservation::Made)
            return false;
        reserved_ = size;
        return true;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t reserved_ = 0;
    std::uint64_t step_;
    bool unsupported_ = false;
};

} // namespace qxfileio

#endif
