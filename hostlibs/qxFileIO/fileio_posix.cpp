// qxFileIO on POSIX systems: Windows file semantics on top of open(2).
//
// A handle is a pointer to an OpenFile record that the library keeps in a
// table, so an unknown handle is recognised instead of being dereferenced.
// Share modes are kept per file (device and inode) in the same table for
// this process; between processes, a handle without any sharing holds an
// exclusive flock and every other handle a shared one. A CREATE_ALWAYS
// handle writes a temporary file and holds the file it replaces until the
// close renames the one over the other; when it only writes, its writes are
// buffered (write_buffer.h), with the room for them reserved by fallocate.
#include "qxFileIO.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temporary_name.h"
#include "write_buffer.h"

namespace {

constexpr unsigned long kAccessMask = GENERIC_READ | GENERIC_WRITE;
constexpr unsigned long kShareMask = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One read system call fills this much of a buffered handle.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr int kMaxLinks = 40; // as the kernel's own limit
constexpr int kTemporaryTries = 100;

struct OpenFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    unsigned long access = 0;
    unsigned long share = 0;
    // A regular file, under the sharing rules; devices and FIFOs are not.
    bool regular = true;

    // Read-only handles that keep writers out read ahead into this buffer:
    // nobody can change the bytes between the file and the caller.
    std::unique_ptr<char[]> buffer;
    std::size_t bufferBegin = 0, bufferEnd = 0;

    // A replacement (CREATE_ALWAYS): `fd` is the temporary file, renamed
    // over `target` on a clean close; `old` holds the file it replaces
    // (-1 when there was none) for the sharing rules until then.
    std::string target;
    std::string temporary;
    int old = -1;
    bool writeFailed = false;
    // A replacement that only writes gathers its writes here; it may grow
    // to `sizeLimit` bytes (the process's RLIMIT_FSIZE).
    std::unique_ptr<qxfileio::WriteBuffer> writes;
    std::uint64_t sizeLimit = UINT64_MAX;
};

struct Table {
    std::mutex lock;
    std::set<OpenFile*> open;
};

Table& TheTable()
{
    static Table* table = new Table();
    return *table;
}

std::string PosixPath(const char* path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// The folder part of `path` with its trailing '/', or "" for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// What `path` names once its symbolic links are followed, as a path whose
// last part is no link: the file a replacement renames onto. The last link
// may dangle; the name it points to is then created. False for a loop.
bool FollowLinks(std::string path, std::string* target)
{
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = path;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link)
            return false;
        const std::string next(link, static_cast<std::size_t>(length));
        path = next[0] == '/' ? next : FolderOf(path) + next;
    }
    return false;
}

// Windows' rule: a new open must share every access that the open handles
// hold, and every open handle must share the access the new open asks for.
bool SharingAllows(const Table& table, const OpenFile& wanted)
{
    for (const OpenFile* other : table.open) {
        if (!other->regular || other->device != wanted.device || other->inode != wanted.inode)
            continue;
        if ((wanted.access & GENERIC_READ) && !(other->share & FILE_SHARE_READ))
            return false;
        if ((wanted.access & GENERIC_WRITE) && !(other->share & FILE_SHARE_WRITE))
            return false;
        if ((other->access & GENERIC_READ) && !(wanted.share & FILE_SHARE_READ))
            return false;
        if ((other->access & GENERIC_WRITE) && !(wanted.share & FILE_SHARE_WRITE))
            return false;
    }
    return true;
}

int AccessFlags(unsigned long access)
{
    if (access == (GENERIC_READ | GENERIC_WRITE))
        return O_RDWR;
    return access == GENERIC_WRITE ? O_WRONLY : O_RDONLY;
}

// The open(2) flags of a disposition, or -1 for one that is refused. A
// replacement opens only the file it replaces here; the temporary file is
// made later. Nothing is truncated at open: a file that the sharing rules
// keep from us must stay as it is.
int OpenFlags(unsigned long access, unsigned long disposition)
{
    // Not O_NONBLOCK for the transfers: it only keeps the open itself from
    // waiting for the other end of a FIFO, and is cleared afterwards.
    const int flags = AccessFlags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (disposition) {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    case OPEN_EXISTING:
        return flags;
    case CREATE_ALWAYS:
    case TRUNCATE_EXISTING:
        // Both empty the file, which only a writer may do.
        return (access & GENERIC_WRITE) ? flags : -1;
    default:
        return -1;
    }
}

// Takes `fd` as the file of `file`: a regular file, or a character device
// or FIFO opened for writing only. False for anything else.
bool Adopt(int fd, OpenFile* file)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return false;
    file->regular = S_ISREG(info.st_mode);
    const bool stream = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
    if (!file->regular && !(stream && file->access == GENERIC_WRITE))
        return false;
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
        return false;
    file->fd = fd;
    file->device = info.st_dev;
    file->inode = info.st_ino;
    return true;
}

// Makes the temporary file of a replacement beside file->target, with the
// mode of the file it replaces (or the mode a new file gets), and makes it
// the handle's file. False, with errno, when it cannot be made.
bool MakeTemporary(OpenFile* file)
{
    mode_t mode = 0;
    if (file->old >= 0) {
        struct stat info;
        if (fstat(file->old, &info) != 0)
            return false;
        mode = info.st_mode & 07777;
    }
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        const std::string name =
            qxfileio::TemporaryNameBeside(file->target, static_cast<unsigned long>(getpid()));
        const int fd =
            open(name.c_str(), AccessFlags(file->access) | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        if (file->old >= 0 && fchmod(fd, mode) != 0) {
            const int error = errno;
            close(fd);
            unlink(name.c_str());
            errno = error;
            return false;
        }
        file->temporary = name;
        file->fd = fd;
        struct stat info;
        if (file->old < 0 && fstat(fd, &info) == 0) {
            file->device = info.st_dev;
            file->inode = info.st_ino;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

// Sets up the handle's file under the table's lock: the sharing rules, the
// lock that other processes see, then the truncation or the temporary file.
bool Settle(Table& table, unsigned long disposition, OpenFile* file)
{
    if (file->regular && file->fd >= 0) {
        const int lockMode =
            (file->share & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == 0 ? LOCK_EX : LOCK_SH;
        if (!SharingAllows(table, *file) || flock(file->fd, lockMode | LOCK_NB) != 0)
            return false;
    }
    if (disposition == CREATE_ALWAYS && file->regular) {
        file->old = file->fd;
        file->fd = -1;
        if (MakeTemporary(file))
            return true;
        // A folder that lets us write the file but not create one beside it:
        // the file is written in place, as it is all that can be done.
        if ((errno != EACCES && errno != EPERM) || file->old < 0)
            return false;
        file->fd = file->old;
        file->old = -1;
    }
    const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    return !(truncate && file->regular && ftruncate(file->fd, 0) != 0);
}

// Closes what an OpenFile holds and removes a temporary file that was not
// renamed. True when every close succeeded.
bool Release(OpenFile* file)
{
    bool ok = true;
    if (file->fd >= 0)
        ok = close(file->fd) == 0;
    if (!file->temporary.empty())
        unlink(file->temporary.c_str());
    if (file->old >= 0)
        ok = close(file->old) == 0 && ok; // releases the flock too
    file->fd = -1;
    file->old = -1;
    file->temporary.clear();
    return ok;
}

// Flushes the temporary file to the disk, renames it over the target and
// flushes the folder, so that after a crash the name holds the old file or
// the new one, whole.
bool Commit(OpenFile* file)
{
    bool ok = fsync(file->fd) == 0;
    ok = close(file->fd) == 0 && ok;
    file->fd = -1;
    if (!ok || rename(file->temporary.c_str(), file->target.c_str()) != 0)
        return false;
    file->temporary.clear();
    const std::string folder = FolderOf(file->target);
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    ok = fsync(dir) == 0;
    return close(dir) == 0 && ok;
}

// write(2) of all `count` bytes at the file's position, going on after a
// partial write; what was written.
std::size_t WriteFully(int fd, const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Sets up the write buffer of a replacement opened for writing alone.
void BufferWrites(OpenFile* file)
{
    struct stat info;
    const std::uint64_t replaced = file->old >= 0 && fstat(file->old, &info) == 0
                                       ? static_cast<std::uint64_t>(info.st_size)
                                       : 0;
    file->writes.reset(new qxfileio::WriteBuffer(replaced));
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        file->sizeLimit = static_cast<std::uint64_t>(limit.rlim_cur);
}

// Asks that the file may grow to `size` bytes without a failed write. A
// size past the file size limit is not asked for: the write that reaches
// the limit goes to the file, which fails it (and signals) as it would
// fail any write.
qxfileio::Reservation Reserve(const OpenFile* file, std::uint64_t size)
{
#if defined(__linux__)
    if (size > file->sizeLimit || size > static_cast<std::uint64_t>(INT64_MAX))
        return qxfileio::Reservation::NoRoom;
    int result;
    do
        result = fallocate(file->fd, 0, 0, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return qxfileio::Reservation::Made;
    return errno == EOPNOTSUPP || errno == ENOSYS ? qxfileio::Reservation::Unsupported
                                                  : qxfileio::Reservation::NoRoom;
#else
    (void)file;
    (void)size;
    return qxfileio::Reservation::Unsupported;
#endif
}

// A write through the handle's buffer; what the write reports.
std::size_t BufferedWrite(OpenFile* file, const char* bytes, std::size_t count)
{
    return file->writes->Accept(
        bytes, count, [file](std::uint64_t size) { return Reserve(file, size); },
        [file](const char* data, std::size_t n) { return WriteFully(file->fd, data, n); });
}

// Writes what the handle's buffer holds and cuts back the room reserved
// past the last byte. False when either fails.
bool FinishWrites(OpenFile* file)
{
    if (!file->writes)
        return true;
    if (!file->writes->Flush(
            [file](const char* data, std::size_t n) { return WriteFully(file->fd, data, n); }))
        return false;
    if (!file->writes->ReservedPastTheEnd())
        return true;
    int result;
    do
        result = ftruncate(file->fd, static_cast<off_t>(file->writes->Written()));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

OpenFile* Known(Table& table, void* handle)
{
    auto found = table.open.find(static_cast<OpenFile*>(handle));
    return found == table.open.end() ? nullptr : *found;
}

void SetCount(unsigned long* count, unsigned long value)
{
    if (count != nullptr)
        *count = value;
}

// read(2) until `count` bytes or the end of the file. False on an error
// (`*done` is still what was read).
bool ReadFully(int fd, char* bytes, std::size_t count, std::size_t* done)
{
    *done = 0;
    while (*done < count) {
        const ssize_t n = read(fd, bytes + *done, count - *done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *done += static_cast<std::size_t>(n);
    }
    return true;
}

// A read through the handle's buffer: what is buffered first, then the
// rest straight into the caller's memory when it is at least a buffer's
// worth, else through one refill. False on an error (`*done` is still what
// was delivered).
bool BufferedRead(OpenFile* file, char* bytes, std::size_t count, std::size_t* done)
{
    *done = 0;
    while (*done < count) {
        if (file->bufferBegin < file->bufferEnd) {
            const std::size_t n = std::min(file->bufferEnd - file->bufferBegin, count - *done);
            std::memcpy(bytes + *done, file->buffer.get() + file->bufferBegin, n);
            file->bufferBegin += n;
            *done += n;
            continue;
        }
        std::size_t got = 0;
        if (count - *done >= kReadBufferBytes) {
            const bool ok = ReadFully(file->fd, bytes + *done, count - *done, &got);
            *done += got;
            return ok;
        }
        ssize_t n;
        do
            n = read(file->fd, file->buffer.get(), kReadBufferBytes);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return n == 0; // the end of the file, or an error
        file->bufferBegin = 0;
        file->bufferEnd = static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

extern "C" {

void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long shareMode,
                    SECURITY_ATTRIBUTES*, unsigned long creationDisposition, unsigned long, void*)
{
    if (path == nullptr || path[0] == '\0')
        return INVALID_HANDLE_VALUE;
    if (desiredAccess == 0 || (desiredAccess & ~kAccessMask) != 0 || (shareMode & ~kShareMask))
        return INVALID_HANDLE_VALUE;
    const bool replace = creationDisposition == CREATE_ALWAYS;
    const int flags = OpenFlags(desiredAccess, creationDisposition);
    if (flags == -1)
        return INVALID_HANDLE_VALUE;

    std::unique_ptr<OpenFile> file(new OpenFile());
    file->access = desiredAccess;
    file->share = shareMode & kShareMask;
    const std::string name = PosixPath(path);
    const int fd = open(name.c_str(), flags, 0666);
    if (fd >= 0 && !Adopt(fd, file.get())) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // Only a replacement goes on without a file: it makes the file.
    if (fd < 0 && !(replace && errno == ENOENT))
        return INVALID_HANDLE_VALUE;
    if (replace && file->regular) {
        // The rename must land on the file that was opened, not on a link
        // to it, and not on a file that took its place meanwhile.
        struct stat info;
        if (!FollowLinks(name, &file->target) ||
            (fd >= 0 && (stat(file->target.c_str(), &info) != 0 || info.st_dev != file->device ||
                         info.st_ino != file->inode))) {
            Release(file.get());
            return INVALID_HANDLE_VALUE;
        }
    }

    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!Settle(table, creationDisposition, file.get())) {
        Release(file.get());
        return INVALID_HANDLE_VALUE;
    }
    if (desiredAccess == GENERIC_READ && file->regular && !(file->share & FILE_SHARE_WRITE))
        file->buffer.reset(new char[kReadBufferBytes]);
    if (desiredAccess == GENERIC_WRITE && !file->temporary.empty())
        BufferWrites(file.get());
    table.open.insert(file.get());
    return file.release();
}

int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED* overlapped)
{
    SetCount(bytesWritten, 0);
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    OpenFile* file = Known(table, handle);
    if (file == nullptr)
        return 0;
    if (overlapped != nullptr || !(file->access & GENERIC_WRITE) ||
        (byteCount > 0 && data == nullptr)) {
        file->writeFailed = true;
        return 0;
    }
    const char* bytes = static_cast<const char*>(data);
    const unsigned long done =
        static_cast<unsigned long>(file->writes ? BufferedWrite(file, bytes, byteCount)
                                                : WriteFully(file->fd, bytes, byteCount));
    SetCount(bytesWritten, done);
    if (done != byteCount)
        file->writeFailed = true;
    return done == byteCount ? 1 : 0;
}

int zekReadFile(void* handle, void* buffer, unsigned long byteCount, unsigned long* bytesRead,
                OVERLAPPED* overlapped)
{
    SetCount(bytesRead, 0);
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    OpenFile* file = Known(table, handle);
    if (file == nullptr || overlapped != nullptr || !(file->access & GENERIC_READ))
        return 0;
    if (byteCount > 0 && buffer == nullptr)
        return 0;
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    const bool ok = file->buffer ? BufferedRead(file, bytes, byteCount, &done)
                                 : ReadFully(file->fd, bytes, byteCount, &done);
    SetCount(bytesRead, static_cast<unsigned long>(done));
    return ok ? 1 : 0;
}

int zekCloseHandle(void* handle)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    OpenFile* file = Known(table, handle);
    if (file == nullptr)
        return 0;
    table.open.erase(file);
    bool ok = true;
    if (!file->temporary.empty())
        ok = !file->writeFailed && FinishWrites(file) && Commit(file);
    ok = Release(file) && ok;
    delete file;
    return ok ? 1 : 0;
}

} // extern "C"
