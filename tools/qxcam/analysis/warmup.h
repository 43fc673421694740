// The warm-up: frames at the start of a run that pay for shader compiles,
// cold caches and the like, and are left out of every figure.
//
//   auto     the frames up to the last stutter (stutters.h) that ends within
//            the first kAutoWarmupSeconds of the run and within its first
//            kAutoWarmupShare of the frames; nothing when there is none
//   none     nothing
//   Nloops   the frames of the first N loops (N a whole number; "1loop" too)
//   Ss       the frames that end within the first S seconds
//
// Times are the frame times summed from the start of the run.
#ifndef QXCAM_ANALYSIS_WARMUP_H
#define QXCAM_ANALYSIS_WARMUP_H

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/place_spans.h"

constexpr double kAutoWarmupSeconds = 2.0;
constexpr double kAutoWarmupShare = 0.1;
// The most loops (a whole number) and seconds a rule may name.
constexpr double kMaxWarmupLoops = 1e9;
constexpr double kMaxWarmupSeconds = 1e9;

struct WarmupRule {
    enum class Kind { Auto, None, Loops, Seconds };
    Kind kind = Kind::Auto;
    double amount = 0.0; // loops or seconds
    std::string text;    // as given
};

// Throws ToolError("--warmup TEXT: ...") for anything else.
WarmupRule ParseWarmup(const std::string& text);

// How many frames at the start the rule leaves out. `spans` hold the
// frames' loops; `placed` is false when the run has no distances (its
// spans, if any, then say nothing), and Nloops then throws ToolError naming
// `shown`. A rule that would leave out every frame throws too.
std::size_t WarmupFrames(const WarmupRule& rule, const std::vector<double>& frameMs,
                         const std::vector<char>& stutters, const PlaceSpans& spans, bool placed,
                         const std::string& shown);

// How many frames from the start a rule reads the stutter flags of (auto
// reads no further than its first seconds and share of the frames; the
// other rules read none).
std::size_t WarmupStutterFrames(const WarmupRule& rule, const std::vector<double>& frameMs);

#endif
