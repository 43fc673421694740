/*
 * Settles the thread count and the processors of a benchmark run and reports both as JSON.
 * PrepareBenchmark first fixes LP_NUM_THREADS, because the automatic choice of processors depends
 * on that count, then pins the calling thread and records the outcome in BenchSetup. On Linux,
 * threads inherit the pinning from the thread that starts them, so this has to run before the
 * driver starts its own. A processor list given by the user must work or the call fails; the
 * automatic choice only leaves a note.
 */
#include "bench_setup.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// One above the highest processor number a list may name. It keeps CPU_SET inside cpu_set_t, which
// has 1024 places in glibc, and bounds how far a range is expanded.
constexpr int kMostCpus = 1024;

// The whole text must be one number of zero or more: "", "4x", "+4", "-1" and an overflowing
// number are refused. The value may have been changed even when the answer is false.
bool ParseCount(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && value >= 0;
}

// Joins runs of neighbours, so 0, 1, 2, 5 becomes "0-2,5". The list must be ascending for runs to
// be found.
std::string CpuListText(const std::vector<int>& cpus)
{
    std::string text;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1)
            ++j;
        text += (text.empty() ? "" : ",") + std::to_string(cpus[i]) +
                (j > i ? "-" + std::to_string(cpus[j]) : "");
        i = j + 1;
    }
    return text;
}

// The processor this thread runs on now, -1 where that cannot be known.
int CurrentCpu()
{
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

bool Pin(const std::vector<int>& cpus, std::string& error)
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    // Process id 0 means the calling thread; threads already running keep their own processors.
    if (sched_setaffinity(0, sizeof set, &set) == 0)
        return true;
    error = std::strerror(errno);
    return false;
#else
    (void)cpus;
    error = "this system offers no pinning to processors";
    return false;
#endif
}

// Sets LP_NUM_THREADS as the options say and says where its value came
// from; the count of threads, -1 when it is the driver's own.
int SetRasterThreads(const ViewerOptions& options, BenchSetup& setup)
{
    // The order is option, then environment, then default. "driver" leaves the variable untouched,
    // so a value already in the environment still stands and is counted below.
    const char* set = std::getenv("LP_NUM_THREADS");
    if (options.rasterThreads == "driver") {
        setup.threadsFrom = "driver";
    } else if (!options.rasterThreads.empty()) {
        setenv("LP_NUM_THREADS", options.rasterThreads.c_str(), 1);
        setup.threadsFrom = "option";
    } else if (set) {
        setup.threadsFrom = "environment";
    } else {
        setenv("LP_NUM_THREADS", std::to_string(kDefaultRasterThreads).c_str(), 1);
        setup.threadsFrom = "default";
    }
    const char* now = std::getenv("LP_NUM_THREADS");
    setup.lpNumThreads = now ? now : "";
    int threads = -1;
    // Text that is not a count gives -1 too, just like an unset variable.
    return now && ParseCount(now, threads) ? threads : -1;
}

} // namespace

bool ParseCpuList(const std::string& text, std::vector<int>& cpus)
{
    cpus.clear();
    std::size_t at = 0;
    // Going on while at equals the size lets an empty text or a trailing comma yield an empty
    // part, which ParseCount refuses.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        const std::size_t dash = part.find('-');
        int lo = 0, hi = 0;
        if (dash == std::string::npos) {
            if (!ParseCount(part, lo))
                return false;
            hi = lo;
        } else if (!ParseCount(part.substr(0, dash), lo) ||
                   !ParseCount(part.substr(dash + 1), hi) || hi < lo) {
            return false;
        }
        // Checked before the range is expanded; lo needs no check since it is not above hi.
        if (hi >= kMostCpus)
            return false;
        for (int cpu = lo; cpu <= hi; ++cpu)
            cpus.push_back(cpu);
        at = comma + 1;
    }
    // Overlaps are allowed: "4,0-2,1" ends as 0, 1, 2, 4.
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return !cpus.empty();
}

// Ascending, as the binary search and CpuListText need. Empty means that the set could not be
// learned. Pinning narrows what this returns, so it is read before Pin.
std::vector<int> AllowedCpus()
{
    std::vector<int> cpus;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
#endif
    return cpus;
}

// Takes neighbours in the allowed list from the current processor on, wrapping at the end: 4
// threads on processor 6 of 0 to 7 give 6, 7, 0, 1, returned sorted. A current processor not in
// the list, such as -1, starts at the first.
std::vector<int> AutoCpus(int threads, int current, const std::vector<int>& allowed)
{
    if (threads < 0 || allowed.empty())
        return {};
    // A count of 0 still takes one processor, and the cap keeps the wrap from picking one twice.
    const std::size_t count = std::min<std::size_t>(std::max(threads, 1), allowed.size());
    std::size_t first = 0;
    const auto it = std::find(allowed.begin(), allowed.end(), current);
    if (it != allowed.end())
        first = static_cast<std::size_t>(it - allowed.begin());
    std::vector<int> cpus;
    for (std::size_t k = 0; k < count; ++k)
        cpus.push_back(allowed[(first + k) % allowed.size()]);
    std::sort(cpus.begin(), cpus.end());
    return cpus;
}

bool PrepareBenchmark(const ViewerOptions& options, BenchSetup& setup, std::string& error)
{
    const int threads = SetRasterThreads(options, setup);
    setup.cpusAsked = options.cpus.empty() ? "auto" : options.cpus;
    // LP_NUM_THREADS has already been set by now; "none" turns off only the pinning.
    if (setup.cpusAsked == "none")
        return true;
    const std::vector<int> allowed = AllowedCpus();
    if (setup.cpusAsked != "auto") {
        std::vector<int> cpus;
        if (!ParseCpuList(setup.cpusAsked, cpus)) {
            error = "--cpus " + setup.cpusAsked + ": not a list of processors";
            return false;
        }
        // With the allowed set unknown the check is skipped and Pin decides.
        for (int cpu : cpus)
            if (!allowed.empty() && !std::binary_search(allowed.begin(), allowed.end(), cpu)) {
                error = "--cpus " + setup.cpusAsked + ": processor " + std::to_string(cpu) +
                        " is not one this process may use (" + CpuListText(allowed) + ")";
                return false;
            }
        std::string why;
        if (!Pin(cpus, why)) {
            error = "--cpus " + setup.cpusAsked + ": cannot pin the viewer: " + why;
            return false;
        }
        setup.pinned = cpus;
        return true;
    }
    if (threads < 0) {
        setup.pinNote = "the driver chooses its thread count: nothing pinned";
        return true;
    }
    const std::vector<int> cpus = AutoCpus(threads, CurrentCpu(), allowed);
    // A reason given here also keeps Pin from being called with an empty set; otherwise Pin fills
    // it in on failure.
    std::string why = cpus.empty() ? "the processors this process may use are unknown" : "";
    if (why.empty() && Pin(cpus, why)) {
        setup.pinned = cpus;
        return true;
    }
    // The run goes on unpinned, with setup.pinned left as it was.
    setup.pinNote = "cannot pin: " + why;
    return true;
}

// Empty texts and lists become null, so a reader can tell "not set" from a value.
nlohmann::ordered_json BenchSetupJson(const BenchSetup& setup)
{
    using json = nlohmann::ordered_json;
    return {
        {"raster_threads",
         {{"lp_num_threads", setup.lpNumThreads.empty() ? json(nullptr) : json(setup.lpNumThreads)},
          {"from", setup.threadsFrom}}},
        {"cpus",
         {{"asked", setup.cpusAsked},
          {"pinned", setup.pinned.empty() ? json(nullptr) : json(setup.pinned)},
          {"note", setup.pinNote.empty() ? json(nullptr) : json(setup.pinNote)}}}};
}
