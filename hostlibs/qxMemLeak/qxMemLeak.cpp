// The default allocation tracker: a table of live blocks with their sites,
// counters, and a report of what is left at unload.
#include "qxMemLeak.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct BlockSite {
    std::string file;
    int line = 0;
    // The hash map has no useful order of its own. Registering a live address again gives it a new
    // number, which moves it to the end of the report.
    unsigned long sequence = 0; // registration order, for the report
};

struct Tracker {
    std::mutex lock;
    std::unordered_map<void*, BlockSite> live;
    // The liveBlocks field is not kept up to date here; zekMemLeak_GetStats fills it from the size
    // of the table.
    zekMemLeakStats stats{};
    bool hasFailure = false;
    zekMemLeakFailure lastFailure{};
    unsigned long nextSequence = 0;
};

// Never destroyed: blocks may still be freed by other libraries' static
// destructors after this library's own have run.
Tracker& TheTracker()
{
    static Tracker* tracker = new Tracker();
    return *tracker;
}

// Copies at most size - 1 characters, so a 128-byte field holds 127 and the zero. A null `out` or
// a size of 0 is ignored, but `name` must not be null.
void CopyName(char* out, size_t size, const char* name)
{
    if (out == nullptr || size == 0)
        return;
    std::strncpy(out, name, size - 1);
    // strncpy writes no zero when the name fills the space, so the last byte is always set.
    out[size - 1] = '\0';
}

// The caller must hold t.lock: it is not taken here because the mutex is not recursive, and the
// collected pointers refer to entries inside the live table.
unsigned long PrintReport(Tracker& t)
{
    std::vector<std::pair<void*, const BlockSite*>> blocks;
    blocks.reserve(t.live.size());
    for (const auto& entry : t.live)
        blocks.emplace_back(entry.first, &entry.second);
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.second->sequence < b.second->sequence; });
    std::fprintf(stderr,
                 "qxMemLeak: %lu block(s) still live, %lu failed allocation(s), %lu "
                 "unknown free(s)\n",
                 static_cast<unsigned long>(blocks.size()), t.stats.failedAllocs,
                 t.stats.unknownFrees);
    for (const auto& block : blocks)
        std::fprintf(stderr, "qxMemLeak:   block %p allocated at %s:%d\n", block.first,
                     block.second->file.c_str(), block.second->line);
    if (t.hasFailure)
        std::fprintf(stderr, "qxMemLeak:   last failed allocation: %lu bytes at %s:%d\n",
                     t.lastFailure.bytes, t.lastFailure.file, t.lastFailure.line);
    std::fflush(stderr);
    return static_cast<unsigned long>(blocks.size());
}

// Prints the report when the library is unloaded or the process ends, if
// there is anything to tell.
struct ExitReport {
    ~ExitReport()
    {
        Tracker& t = TheTracker();
        std::lock_guard<std::mutex> guard(t.lock);
        // Duplicate registrations alone do not trigger the report.
        if (!t.live.empty() || t.stats.failedAllocs != 0 || t.stats.unknownFrees != 0)
            PrintReport(t);
    }
};
// Exists only for its destructor, which runs at unload or exit.
ExitReport exitReport;

} // namespace

extern "C" {

int zekMemLeak_Alloc(void* address, const char* file, int line)
{
    if (address == nullptr)
        return 0;
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    BlockSite site;
    site.file = file != nullptr ? file : "?";
    site.line = line;
    // Numbers start at 0 and also advance for a duplicate.
    site.sequence = t.nextSequence++;
    // `second` is false when the address was already live and its site was overwritten.
    // Registering one address twice gives totalAllocs 2, duplicateAllocs 1 and a single live
    // block, so totalAllocs minus totalFrees can exceed the live count.
    auto inserted = t.live.insert_or_assign(address, std::move(site));
    if (!inserted.second)
        ++t.stats.duplicateAllocs;
    ++t.stats.totalAllocs;
    return 1;
}

int zekMemLeak_AllocFailed(unsigned long bytes, const char* file, int line)
{
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    ++t.stats.failedAllocs;
    t.hasFailure = true;
    t.lastFailure.bytes = bytes;
    // The name is copied into the record, so the caller's string need not outlive the call.
    CopyName(t.lastFailure.file, sizeof t.lastFailure.file, file != nullptr ? file : "?");
    t.lastFailure.line = line;
    return 1;
}

int zekMemLeak_Free(void* address)
{
    if (address == nullptr)
        return 1;
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    // erase returns the number of entries removed, 0 or 1, so lookup and removal are one step. A
    // second free of the same address counts as unknown.
    if (t.live.erase(address) == 0) {
        ++t.stats.unknownFrees;
        return 0;
    }
    ++t.stats.totalFrees;
    return 1;
}

void zekMemLeak_GetStats(zekMemLeakStats* out)
{
    if (out == nullptr)
        return;
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    *out = t.stats;
    // Set after the copy, which would otherwise overwrite it.
    out->liveBlocks = static_cast<unsigned long>(t.live.size());
}

int zekMemLeak_GetLastFailure(zekMemLeakFailure* out)
{
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    if (out == nullptr || !t.hasFailure)
        return 0;
    *out = t.lastFailure;
    return 1;
}

int zekMemLeak_IsLive(void* address, char* file, unsigned long fileSize, int* line)
{
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.live.find(address);
    if (found == t.live.end())
        return 0;
    // Copied while the lock is held, since another thread could free the block and destroy the
    // string.
    CopyName(file, fileSize, found->second.file.c_str());
    if (line != nullptr)
        *line = found->second.line;
    return 1;
}

unsigned long zekMemLeak_Report(void)
{
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    return PrintReport(t);
}

void zekMemLeak_Reset(void)
{
    Tracker& t = TheTracker();
    std::lock_guard<std::mutex> guard(t.lock);
    // Blocks forgotten here are no longer known, so freeing one later counts as an unknown free.
    t.live.clear();
    t.stats = zekMemLeakStats{};
    t.hasFailure = false;
    t.lastFailure = zekMemLeakFailure{};
    // Numbering can restart because no entry with an older number remains.
    t.nextSequence = 0;
}

} // extern "C"
