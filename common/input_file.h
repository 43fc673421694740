// Files the tools and the viewer read. Only regular files are read: a
// folder, a FIFO (or a process substitution), a device or a socket is
// refused before anything is read from it, so that no input blocks the
// program and the camera library, which opens the file again, reads what
// the tool read. A symbolic link is followed.
//
// Every refusal is one line naming the file as the user gave it:
//   "NAME: cannot read: it is a directory"
//   "NAME: cannot read: it is a FIFO (a pipe), not a file on disk"
//   "NAME: cannot read: No such file or directory"   (the system's reason)
#ifndef QXCAM_COMMON_INPUT_FILE_H
#define QXCAM_COMMON_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` for reading (once per object); `shown` is its name in
    // messages. False with *error set when the file cannot be opened or is
    // not a regular file.
    bool Open(const std::string& path, const std::string& shown, std::string* error);

    // The file's size in bytes when it was opened.
    std::uint64_t Size() const
    {
        return size_;
    }

    // Reads up to `size` bytes from where the last read ended; *got is the
    // number that came, fewer only at the end of the file. False with
    // *error ("NAME: cannot read: reason") on a read error.
    bool Read(void* into, std::size_t size, std::size_t* got, std::string* error);

  private:
    int fd_ = -1;
    std::string shown_;
    std::uint64_t size_ = 0;
};

// The whole file's bytes into *bytes, by the rules above.
bool ReadInputFile(const std::string& path, const std::string& shown, std::string* bytes,
                   std::string* error);

#endif
