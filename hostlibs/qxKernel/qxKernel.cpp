// The launch directory, the console and the tuning monitor.
#include "qxKernel.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr size_t kMaxDirectory = 255; // characters, without the zero

#if defined(_WIN32)
// On Windows ExecutableFolder also accepts '/', so this is not the sole separator recognised
// there.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The full path of the running executable, or "" if it cannot be found.
std::string ExecutablePath()
{
#if defined(_WIN32)
    char buffer[4096];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A full buffer means the path was cut off, so a length equal to the buffer size is refused as
    // well as 0.
    if (length == 0 || length >= sizeof buffer)
        return std::string();
    return std::string(buffer, length);
#else
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero and cuts a long target silently. The string is therefore
    // built from the length, and a completely filled buffer counts as a failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
#endif
}

// The executable's folder with its trailing separator, or "" when it is
// unknown or longer than the 255 characters a caller's buffer holds.
std::string ExecutableFolder()
{
    const std::string path = ExecutablePath();
    size_t cut = path.find_last_of(kSeparator);
#if defined(_WIN32)
    // The later of the two separators wins: in C:\a/b.exe they stand at 2 and 4, so the folder is
    // C:\a/.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && (cut == std::string::npos || slash > cut))
        cut = slash;
#endif
    // A separator at index 254 gives 255 characters and passes; one at index 255 gives 256 and is
    // refused.
    if (cut == std::string::npos || cut + 1 > kMaxDirectory)
        return std::string();
    return path.substr(0, cut + 1);
}

struct KernelState {
    std::mutex lock;
    std::string launchOverride; // empty: the executable's folder
    bool consoleHidden = false;
    bool tuneRunning = false;
    std::chrono::steady_clock::time_point tuneStart;
    double tuneElapsed = 0.0;
};

KernelState& State()
{
    // Allocated once and not deleted, so calls made during static destruction still find a valid
    // lock.
    static KernelState* state = new KernelState();
    return *state;
}

} // namespace

extern "C" {

void zekKernel_GetLaunchDirectory(char* buffer)
{
    if (buffer == nullptr)
        return;
    KernelState& s = State();
    std::string directory;
    {
        // Only the copy is made under the lock; the executable lookup and the write to the
        // caller's buffer follow without it.
        std::lock_guard<std::mutex> guard(s.lock);
        directory = s.launchOverride;
    }
    if (directory.empty())
        directory = ExecutableFolder();
    // Copies the terminating zero too, so the caller must provide 256 bytes. An unknown folder
    // yields an empty string.
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
}

int zekKernel_SetLaunchDirectory(const char* directory)
{
    if (directory != nullptr && std::strlen(directory) > kMaxDirectory)
        return 0;
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Null and "" both restore the executable's folder. Other text is kept as given, with no
    // separator added, so the caller supplies the trailing one.
    s.launchOverride = directory != nullptr ? directory : "";
    return 1;
}

long zekConsole_Print(const char* format, ...)
{
    if (format == nullptr)
        return 0;
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    // Flushed at once so that the text does not wait in the stdout buffer.
    std::fflush(stdout);
    return written;
}

long zekConsole_Hide(void)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.consoleHidden = true;
    return 0;
}

int zekConsole_IsHidden(void)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.consoleHidden ? 1 : 0;
}

void zekConsole_Show(void)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.consoleHidden = false;
}

void zekTune_StartMonitor(void)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Starting again while running restarts the measurement; the previous result stays readable
    // until the next stop.
    s.tuneRunning = true;
    s.tuneStart = std::chrono::steady_clock::now();
}

void zekTune_StopMonitor(void)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A stop without a running measurement keeps the earlier result.
    if (!s.tuneRunning)
        return;
    s.tuneRunning = false;
    s.tuneElapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - s.tuneStart).count();
}

double zekTune_GetElapsed(void)
{
    KernelState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The seconds of the last completed measurement, 0.0 before the first; a running one is not
    // included.
    return s.tuneElapsed;
}

} // extern "C"
