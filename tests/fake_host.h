// A recording fake of the three host libraries for the unit tests: every
// call is logged with its arguments, files live in memory, allocations can
// be made to fail, and transfers can be cut short.
#ifndef QXCAM_TESTS_FAKE_HOST_H
#define QXCAM_TESTS_FAKE_HOST_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FakeAllocFailure {
    unsigned long bytes;
    std::string file;
    int line;
};

struct FakeCreateCall {
    std::string path;
    unsigned long access;
    unsigned long share;
    bool security;
    unsigned long disposition;
    unsigned long flags;
    bool templateFile;
};

struct FakeHost {
    // Every host call in order, as "name" or "name(args)".
    std::vector<std::string> calls;

    // --- qxMemLeak
    std::map<void*, std::pair<std::string, int>> live; // address -> site
    std::vector<std::pair<std::string, int>> allocSites;
    std::vector<FakeAllocFailure> failures;
    int unknownFrees = 0;
    // Called with the block inside zekMemLeak_Alloc and zekMemLeak_Free, so
    // a test can touch the memory while the tracker is being told.
    void (*onAlloc)(void* address) = nullptr;
    void (*onFree)(void* address) = nullptr;
    // Allocation control: allocation number failAt (1-based, counting every
    // TrackedAlloc call that reaches the allocator) fails; failFrom makes it
    // and every later one fail. 0 disables.
    int allocCalls = 0;
    int failAt = 0;
    int failFrom = 0;

    // --- qxFileIO
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<FakeCreateCall> creates;
    int opens = 0;
    int closes = 0;
    std::set<int> openHandles;
    // Cut transfers short: once this many bytes have moved through the
    // handle in total, no more move (the count reports what did). -1: off.
    long writeLimit = -1;
    long readLimit = -1;
    bool failCreate = false;

    // --- qxKernel
    std::string launchDirectory = "C:\\game\\";
    std::vector<std::string> console; // each zekConsole_Print, formatted
    float stats[6] = {0, 0, 0, 0, 0, 0};

    // Resets everything and installs the allocation hook.
    void Reset();
    // Position in `calls` of the first call whose text starts with `prefix`,
    // or -1.
    int IndexOf(const std::string& prefix) const;
    int Count(const std::string& prefix) const;
};

extern FakeHost fakeHost;

#endif
