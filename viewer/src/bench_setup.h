// The set-up that makes a benchmark run quiet before its first frame: how
// many threads llvmpipe rasterises with, and which processors the viewer
// is pinned to. Both must be settled before the GL driver loads: Mesa reads
// LP_NUM_THREADS when it creates its screen, and the driver's threads take
// the processors of the thread that starts them.
//
// - Rasteriser threads (--raster-threads): LP_NUM_THREADS is set in the
//   process's environment before EGL or GLX starts. A count given with the
//   option wins; else a value already in the environment is kept; else it
//   is kDefaultRasterThreads. "driver" leaves the variable as it is (unset,
//   Mesa takes one thread per processor).
// - Processors (--cpus, Linux): "auto" pins the process to as many
//   processors as there are rasteriser threads (at least one), starting
//   with the one it runs on when it starts (where the kernel put a new
//   process) and going on through those it may use; nothing is pinned when
//   the thread count is the driver's own. "none" pins nothing; a list
//   ("3", "2,5-7") pins to exactly those. A list the process may not use
//   refuses the run; an "auto" that cannot pin warns and runs unpinned.
#ifndef QXCAM_VIEWER_BENCH_SETUP_H
#define QXCAM_VIEWER_BENCH_SETUP_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "options.h"

constexpr int kDefaultRasterThreads = 1;

struct BenchSetup {
    std::string lpNumThreads; // LP_NUM_THREADS as the run has it, "" when unset
    std::string threadsFrom;  // "option", "environment", "default" or "driver"
    std::string cpusAsked;    // "auto", "none" or the list as given
    std::vector<int> pinned;  // the processors the process is pinned to, none when not pinned
    std::string pinNote;      // why nothing is pinned, when "auto" could not pin
};

// The processors in a list such as "2,5-7", ascending, each once. False for
// anything else (a range that runs backwards, a processor past 1023).
bool ParseCpuList(const std::string& text, std::vector<int>& cpus);

// The processors this process may run on now; empty where that cannot be
// known.
std::vector<int> AllowedCpus();

// The processors "auto" pins to for `threads` rasteriser threads (-1 for
// the driver's own count: none), from `current` on through `allowed`
// (wrapping round), at most all of them.
std::vector<int> AutoCpus(int threads, int current, const std::vector<int>& allowed);

// Sets LP_NUM_THREADS and pins the process as the options say (their
// defaults when not given). Call before the GL context is made, while the
// process has one thread. False with one line when an asked-for list
// cannot be pinned.
bool PrepareBenchmark(const ViewerOptions& options, BenchSetup& setup, std::string& error);

// The set-up for the stats JSON's provenance: {"raster_threads":
// {"lp_num_threads", "from"}, "cpus": {"asked", "pinned", "note"}}.
nlohmann::ordered_json BenchSetupJson(const BenchSetup& setup);

#endif
