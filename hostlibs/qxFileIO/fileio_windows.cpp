// qxFileIO on Windows: the Windows file functions themselves, but for
// CREATE_ALWAYS of a file, which writes a temporary file beside it and moves
// it over the name on a clean close; when it only writes, its writes are
// buffered (write_buffer.h), with the room for them reserved as the file's
// allocation.
#include "qxFileIO.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "temporary_name.h"
#include "write_buffer.h"

namespace {

constexpr int kTemporaryTries = 100;
// What CreateFile keeps of an existing file's attributes on CREATE_ALWAYS.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A handle of CREATE_ALWAYS: the handle is the temporary file's.
struct Replacement {
    std::string target;
    std::string temporary;
    // The file it replaces, opened as the caller asked, so that the sharing
    // rules keep others out of it until the close; or INVALID_HANDLE_VALUE.
    HANDLE old = INVALID_HANDLE_VALUE;
    bool writeFailed = false;
    // Set when the handle only writes.
    std::unique_ptr<qxfileio::WriteBuffer> writes;
};

struct Replacements {
    std::mutex lock;
    std::map<HANDLE, Replacement> open;
};

// WriteFile of all `count` bytes; what was written.
std::size_t WriteFully(HANDLE handle, const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        DWORD moved = 0;
        const BOOL ok = WriteFile(handle, bytes + done, static_cast<DWORD>(count - done), &moved,
                                  nullptr);
        done += moved;
        if (!ok || moved == 0)
            break;
    }
    return done;
}

// Asks that the file may grow to `size` bytes without a failed write: its
// allocation, which leaves its end of file where it is.
qxfileio::Reservation Reserve(HANDLE handle, std::uint64_t size)
{
    FILE_ALLOCATION_INFO info;
    info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (SetFileInformationByHandle(handle, FileAllocationInfo, &info, sizeof info))
        return qxfileio::Reservation::Made;
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
               ? qxfileio::Reservation::NoRoom
               : qxfileio::Reservation::Unsupported;
}

Replacements& TheReplacements()
{
    static Replacements* replacements = new Replacements();
    return *replacements;
}

// The path of the file `handle` has open once links are followed, or
// `fallback` when Windows cannot tell.
std::string FinalPath(HANDLE handle, const char* fallback)
{
    char buffer[MAX_PATH * 4];
    const DWORD length =
        GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof buffer)
        return fallback;
    return std::string(buffer, length);
}

HANDLE CreateReplacement(const char* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                         DWORD flags, HANDLE templateFile)
{
    HANDLE old = CreateFileA(path, access, share, security, OPEN_EXISTING, flags, nullptr);
    DWORD attributes = 0;
    std::string target = path;
    std::uint64_t replacedBytes = 0;
    if (old != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(old) != FILE_TYPE_DISK || !GetFileInformationByHandle(old, &info)) {
            // A device or a pipe: written straight through.
            CloseHandle(old);
            return CreateFileA(path, access, share, security, CREATE_ALWAYS, flags, templateFile);
        }
        attributes = info.dwFileAttributes & kKeptAttributes;
        target = FinalPath(old, path);
        replacedBytes = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return INVALID_HANDLE_VALUE;
    }

    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        Replacement replacement;
        replacement.target = target;
        replacement.temporary = qxfileio::TemporaryNameBeside(target, GetCurrentProcessId());
        replacement.old = old;
        HANDLE file = CreateFileA(replacement.temporary.c_str(), access, share, security,
                                  CREATE_NEW, flags | attributes, templateFile);
        if (file != INVALID_HANDLE_VALUE) {
            if ((access & GENERIC_READ) == 0)
                replacement.writes.reset(new qxfileio::WriteBuffer(replacedBytes));
            Replacements& r = TheReplacements();
            std::lock_guard<std::mutex> guard(r.lock);
            r.open[file] = std::move(replacement);
            return file;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS)
            continue;
        if (old == INVALID_HANDLE_VALUE) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        CloseHandle(old);
        // A folder that lets us write the file but not create one beside it:
        // the file is written in place, as it is all that can be done.
        if (error == ERROR_ACCESS_DENIED)
            return CreateFileA(path, access, share, security, CREATE_ALWAYS, flags, templateFile);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (old != INVALID_HANDLE_VALUE)
        CloseHandle(old);
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

void MarkWriteFailed(HANDLE handle)
{
    Replacements& r = TheReplacements();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.open.find(handle);
    if (found != r.open.end())
        found->second.writeFailed = true;
}

} // namespace

extern "C" {

void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long shareMode,
                    SECURITY_ATTRIBUTES* security, unsigned long creationDisposition,
                    unsigned long flagsAndAttributes, void* templateFile)
{
    if (path == nullptr)
        return INVALID_HANDLE_VALUE;
    if (creationDisposition == CREATE_ALWAYS && (desiredAccess & GENERIC_WRITE) != 0)
        return CreateReplacement(path, desiredAccess, shareMode, security, flagsAndAttributes,
                                 templateFile);
    return CreateFileA(path, desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED* overlapped)
{
    {
        Replacements& r = TheReplacements();
        std::lock_guard<std::mutex> guard(r.lock);
        auto found = r.open.find(handle);
        if (found != r.open.end() && found->second.writes) {
            Replacement& replacement = found->second;
            auto write = [handle](const char* bytes, std::size_t count) {
                return WriteFully(handle, bytes, count);
            };
            if (overlapped == nullptr && (byteCount == 0 || data != nullptr)) {
                const std::size_t done = replacement.writes->Accept(
                    static_cast<const char*>(data), byteCount,
                    [handle](std::uint64_t size) { return Reserve(handle, size); }, write);
                if (bytesWritten != nullptr)
                    *bytesWritten = static_cast<unsigned long>(done);
                if (done != byteCount)
                    replacement.writeFailed = true;
                return done == byteCount ? 1 : 0;
            }
            // Anything else is Windows' to judge, after what is buffered, and
            // the handle writes straight through from now on.
            if (!replacement.writes->Flush(write))
                replacement.writeFailed = true;
            replacement.writes.reset();
        }
    }
    DWORD moved = 0;
    const BOOL ok = (byteCount == 0 || data != nullptr) &&
                    WriteFile(handle, data, byteCount, &moved, overlapped);
    if (bytesWritten != nullptr)
        *bytesWritten = ok ? moved : 0;
    if (!ok || moved != byteCount)
        MarkWriteFailed(handle);
    return ok ? 1 : 0;
}

int zekReadFile(void* handle, void* buffer, unsigned long byteCount, unsigned long* bytesRead,
                OVERLAPPED* overlapped)
{
    DWORD moved = 0;
    const BOOL ok = (byteCount == 0 || buffer != nullptr) &&
                    ReadFile(handle, buffer, byteCount, &moved, overlapped);
    if (bytesRead != nullptr)
        *bytesRead = ok ? moved : 0;
    return ok ? 1 : 0;
}

int zekCloseHandle(void* handle)
{
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return 0;
    Replacement replacement;
    bool replacing = false;
    {
        Replacements& r = TheReplacements();
        std::lock_guard<std::mutex> guard(r.lock);
        auto found = r.open.find(handle);
        if (found != r.open.end()) {
            replacement = std::move(found->second);
            replacing = true;
            r.open.erase(found);
        }
    }
    if (!replacing)
        return CloseHandle(handle) ? 1 : 0;

    // Flushed, then moved over the name with the move itself on the disk
    // before it returns: after a crash the name holds the old file or the
    // new one, whole. The old file is let go first, as a file open without
    // FILE_SHARE_DELETE cannot be replaced.
    bool ok = !replacement.writeFailed;
    if (ok && replacement.writes)
        ok = replacement.writes->Flush([handle](const char* bytes, std::size_t count) {
            return WriteFully(handle, bytes, count);
        });
    ok = ok && FlushFileBuffers(handle);
    ok = CloseHandle(handle) && ok;
    if (replacement.old != INVALID_HANDLE_VALUE)
        CloseHandle(replacement.old);
    ok = ok && MoveFileExA(replacement.temporary.c_str(), replacement.target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(replacement.temporary.c_str());
    return ok ? 1 : 0;
}

} // extern "C"
