// The temporary file that a CREATE_ALWAYS writes before it takes the
// target's name, on every system.
#ifndef QXFILEIO_TEMPORARY_NAME_H
#define QXFILEIO_TEMPORARY_NAME_H

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

namespace qxfileio {

// "<folder>.<name>.<16 hex digits>.tmp" beside `target`: in the target's
// folder, so that the rename stays on one file system, and hidden on POSIX
// systems. The name is cut to 200 bytes so that the result still fits the
// 255 a file system allows. `process` and a per-process counter make it
// unique among the library's users; a clash is still possible with a
// stranger's file, so it is created exclusively and retried with the next
// name.
inline std::string TemporaryNameBeside(const std::string& target, unsigned long process)
{
    static std::atomic<unsigned long> counter{0};
    const unsigned long long clock = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long stamp =
        (static_cast<unsigned long long>(process) << 32) ^ (clock << 12) ^ counter.fetch_add(1);
    const std::size_t cut = target.find_last_of("/\\");
    const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    char hex[20];
    std::snprintf(hex, sizeof hex, ".%016llx", stamp);
    return target.substr(0, start) + "." + target.substr(start, 200) + hex + ".tmp";
}

} // namespace qxfileio

#endif
