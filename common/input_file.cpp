/*
 * Opens regular files by path and reads their bytes, turning each failure into a one-line message.
 * Open checks the path, opens it and checks the opened descriptor again; Read then takes bytes
 * from that descriptor until the caller's buffer is full or the file ends. ReadInputFile drives
 * both for a whole file. Small wrappers, chosen per platform, hide the difference between the
 * Windows and POSIX stat calls.
 */
#include "input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "message_text.h"

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int StatPath(const char* path, FileStatus* st)
{
    return _stat64(path, st);
}
int StatOpen(int fd, FileStatus* st)
{
    return _fstat64(fd, st);
}
// O_BINARY keeps Windows from turning CRLF into LF and from taking Ctrl-Z as the end, so the bytes
// come as stored.
constexpr int kReadFlags = O_RDONLY | O_BINARY;
#else
using FileStatus = struct stat;
int StatPath(const char* path, FileStatus* st)
{
    return stat(path, st);
}
int StatOpen(int fd, FileStatus* st)
{
    return fstat(fd, st);
}
// Non-blocking, in case a FIFO took the file's place after the check: its
// open must not wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

// What a file that is not regular is, for the message; "" for a regular one.
const char* NotRegular(const FileStatus& st)
{
    if (S_ISREG(st.st_mode))
        return "";
    if (S_ISDIR(st.st_mode))
        return "it is a directory";
#ifdef S_ISFIFO
    if (S_ISFIFO(st.st_mode))
        return "it is a FIFO (a pipe), not a file on disk";
#endif
    if (S_ISCHR(st.st_mode))
        return "it is a character device, not a file on disk";
#ifdef S_ISBLK
    if (S_ISBLK(st.st_mode))
        return "it is a block device, not a file on disk";
#endif
    return "it is not a regular file";
}

} // namespace

InputFile::~InputFile()
{
    if (fd_ >= 0)
        close(fd_);
}

bool InputFile::Open(const std::string& path, const std::string& shown, std::string* error)
{
    shown_ = shown;
    const auto refuse = [&](const std::string& reason) {
        *error = FileMessage(shown, 0, "cannot read: " + reason);
        return false;
    };
    FileStatus st{};
    if (StatPath(path.c_str(), &st) != 0)
        return refuse(std::strerror(errno));
    // Checked before opening, since opening a device or a FIFO can already have an effect or wait.
    if (*NotRegular(st) != '\0')
        return refuse(NotRegular(st));
    fd_ = open(path.c_str(), kReadFlags);
    if (fd_ < 0)
        return refuse(std::strerror(errno));
    // The path may name another file by now, so the check is repeated on the descriptor, and the
    // size comes from the file that will be read.
    if (StatOpen(fd_, &st) != 0)
        return refuse(std::strerror(errno));
    if (*NotRegular(st) != '\0')
        return refuse(NotRegular(st));
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool InputFile::Read(void* into, std::size_t size, std::size_t* got, std::string* error)
{
    *got = 0;
    char* at = static_cast<char*>(into);
    while (*got < size) {
        // Chunks a 32-bit read count can take.
        const std::size_t chunk = std::min<std::size_t>(size - *got, 1u << 30);
#ifdef _WIN32
        const int n = read(fd_, at + *got, static_cast<unsigned>(chunk));
#else
        const ssize_t n = read(fd_, at + *got, chunk);
#endif
        // A signal broke in before any byte came, so the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = FileMessage(shown_, 0, std::string("cannot read: ") + std::strerror(errno));
            return false;
        }
        if (n == 0)
            break;
        *got += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadInputFile(const std::string& path, const std::string& shown, std::string* bytes,
                   std::string* error)
{
    InputFile file;
    if (!file.Open(path, shown, error))
        return false;
    bytes->clear();
    // The size is a hint: the file may grow or shrink while it is read.
    std::size_t got = 0;
    // The extra byte lets a short read prove the end. A file of 100 bytes gets a buffer of 101 and
    // stops after one pass; if it has grown to 150, the first pass fills all 101, the buffer
    // doubles to 202 and the second pass ends at 150. It also keeps the buffer from being empty,
    // which doubling could not enlarge.
    bytes->resize(static_cast<std::size_t>(file.Size()) + 1);
    while (true) {
        std::size_t n = 0;
        if (!file.Read(&(*bytes)[got], bytes->size() - got, &n, error))
            return false;
        got += n;
        if (got < bytes->size())
            break;
        bytes->resize(bytes->size() * 2);
    }
    bytes->resize(got);
    return true;
}
