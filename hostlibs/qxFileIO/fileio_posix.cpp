// qxFileIO on POSIX systems: Windows file semantics on top of open(2).
//
// A handle is a pointer to an OpenFile record that the library keeps in a
// table, so an unknown handle is recognised instead of being dereferenced.
// Share modes are kept per file (device and inode) in the same table for
// this process; between processes, a handle without any sharing holds an
// exclusive flock and every other handle a shared one.
#include "qxFileIO.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned long kAccessMask = GENERIC_READ | GENERIC_WRITE;
constexpr unsigned long kShareMask = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct OpenFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    unsigned long access = 0;
    unsigned long share = 0;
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

// Windows' rule: a new open must share every access that the open handles
// hold, and every open handle must share the access the new open asks for.
bool SharingAllows(const Table& table, const OpenFile& wanted)
{
    for (const OpenFile* other : table.open) {
        if (other->device != wanted.device || other->inode != wanted.inode)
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

int OpenFlags(unsigned long access, unsigned long disposition, bool* ok)
{
    int flags = O_CLOEXEC;
    if (access == (GENERIC_READ | GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access == GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    *ok = true;
    switch (disposition) {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    case OPEN_EXISTING:
        return flags;
    case TRUNCATE_EXISTING:
        if (!(access & GENERIC_WRITE))
            *ok = false;
        return flags;
    default:
        *ok = false;
        return flags;
    }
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

} // namespace

extern "C" {

void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long shareMode,
                    SECURITY_ATTRIBUTES*, unsigned long creationDisposition, unsigned long, void*)
{
    if (path == nullptr || path[0] == '\0')
        return INVALID_HANDLE_VALUE;
    if (desiredAccess == 0 || (desiredAccess & ~kAccessMask) != 0 || (shareMode & ~kShareMask))
        return INVALID_HANDLE_VALUE;
    bool dispositionOk = false;
    const int flags = OpenFlags(desiredAccess, creationDisposition, &dispositionOk);
    if (!dispositionOk)
        return INVALID_HANDLE_VALUE;

    // Opened without O_TRUNC: a file that the sharing rules keep from us
    // must not be truncated. The truncation comes after the checks.
    const int fd = open(PosixPath(path).c_str(), flags, 0666);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }

    OpenFile* file = new OpenFile();
    file->fd = fd;
    file->device = info.st_dev;
    file->inode = info.st_ino;
    file->access = desiredAccess;
    file->share = shareMode & kShareMask;

    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    const int lockMode =
        (file->share & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == 0 ? LOCK_EX : LOCK_SH;
    bool refused = !SharingAllows(table, *file) || flock(fd, lockMode | LOCK_NB) != 0;
    const bool truncate =
        creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    if (!refused && truncate && ftruncate(fd, 0) != 0)
        refused = true;
    if (refused) {
        close(fd);
        delete file;
        return INVALID_HANDLE_VALUE;
    }
    table.open.insert(file);
    return file;
}

int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED* overlapped)
{
    SetCount(bytesWritten, 0);
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    OpenFile* file = Known(table, handle);
    if (file == nullptr || overlapped != nullptr || !(file->access & GENERIC_WRITE))
        return 0;
    if (byteCount > 0 && data == nullptr)
        return 0;
    const char* bytes = static_cast<const char*>(data);
    unsigned long done = 0;
    while (done < byteCount) {
        const ssize_t n = write(file->fd, bytes + done, byteCount - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<unsigned long>(n);
    }
    SetCount(bytesWritten, done);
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
    unsigned long done = 0;
    bool failed = false;
    while (done < byteCount) {
        const ssize_t n = read(file->fd, bytes + done, byteCount - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break; // end of file, or an error
        done += static_cast<unsigned long>(n);
    }
    SetCount(bytesRead, done);
    return failed ? 0 : 1;
}

int zekCloseHandle(void* handle)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    OpenFile* file = Known(table, handle);
    if (file == nullptr)
        return 0;
    table.open.erase(file);
    const int result = close(file->fd); // releases the flock too
    delete file;
    return result == 0 ? 1 : 0;
}

} // extern "C"
