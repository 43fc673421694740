// qxFileIO on Windows: the Windows file functions themselves.
#include "qxFileIO.h"

extern "C" {

void* zekCreateFile(const char* path, unsigned long desiredAccess, unsigned long shareMode,
                    SECURITY_ATTRIBUTES* security, unsigned long creationDisposition,
                    unsigned long flagsAndAttributes, void* templateFile)
{
    if (path == nullptr)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, desiredAccess, shareMode, security, creationDisposition,
                       flagsAndAttributes, templateFile);
}

int zekWriteFile(void* handle, const void* data, unsigned long byteCount,
                 unsigned long* bytesWritten, OVERLAPPED* overlapped)
{
    DWORD moved = 0;
    const BOOL ok = WriteFile(handle, data, byteCount, &moved, overlapped);
    if (bytesWritten != nullptr)
        *bytesWritten = ok ? moved : 0;
    return ok ? 1 : 0;
}

int zekReadFile(void* handle, void* buffer, unsigned long byteCount, unsigned long* bytesRead,
                OVERLAPPED* overlapped)
{
    DWORD moved = 0;
    const BOOL ok = ReadFile(handle, buffer, byteCount, &moved, overlapped);
    if (bytesRead != nullptr)
        *bytesRead = ok ? moved : 0;
    return ok ? 1 : 0;
}

int zekCloseHandle(void* handle)
{
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return 0;
    return CloseHandle(handle) ? 1 : 0;
}

} // extern "C"
