/*
 * Parses the --warmup text into a rule and turns that rule into the number of frames to drop from
 * the start of a run. ParseWarmup settles kind and amount; WarmupFrames then applies them to
 * stutter flags, frame times or loop spans, depending on the kind. The auto rule takes its reach
 * from AutoWindow, which WarmupStutterFrames also reports, so flags found for just that many
 * frames are enough for the cut.
 */
#include "analysis/warmup.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "message_text.h"
#include "tool_error.h"

namespace {

// Reads the text before the last `suffix` characters as one number, which must use up all of it.
// The suffix may not be longer than the text. from_chars also accepts "inf" and "nan", hence the
// finite test; *value can be changed even when the result is false.
bool ParseCount(const std::string& text, std::size_t suffix, double* value)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size() - suffix;
    const auto result = std::from_chars(begin, end, *value);
    return begin != end && result.ec == std::errc() && result.ptr == end && std::isfinite(*value) &&
           *value >= 0.0;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() > tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

WarmupRule ParseWarmup(const std::string& text)
{
    WarmupRule rule;
    rule.text = text;
    if (text == "auto")
        return rule;
    if (text == "none") {
        rule.kind = WarmupRule::Kind::None;
        return rule;
    }
    const std::size_t loops = EndsWith(text, "loops") ? 5 : EndsWith(text, "loop") ? 4 : 0;
    // "2loops" gives 2, while "1.5loops" parses but is not whole and ends in the failure below.
    if (loops > 0 && ParseCount(text, loops, &rule.amount) &&
        rule.amount == std::floor(rule.amount) && rule.amount <= kMaxWarmupLoops) {
        rule.kind = WarmupRule::Kind::Loops;
        return rule;
    }
    if (EndsWith(text, "s") && loops == 0 && ParseCount(text, 1, &rule.amount) &&
        rule.amount <= kMaxWarmupSeconds) {
        rule.kind = WarmupRule::Kind::Seconds;
        return rule;
    }
    Fail("--warmup " + ShownValue(text) + ": give auto, none, a whole number of loops from 0 to " +
         NumberText(kMaxWarmupLoops) + " (2loops) or seconds from 0 to " +
         NumberText(kMaxWarmupSeconds) + " (1.5s)");
}

namespace {

// The frames auto looks at: within the first kAutoWarmupShare of them, up
// to the one that ends past kAutoWarmupSeconds.
std::size_t AutoWindow(const std::vector<double>& frameMs)
{
    // Rounds down, so 45 frames give 4 and a run of fewer than 10 gives none.
    const std::size_t most =
        static_cast<std::size_t>(kAutoWarmupShare * static_cast<double>(frameMs.size()));
    double ms = 0.0;
    for (std::size_t i = 0; i < most; ++i) {
        ms += frameMs[i];
        // A frame ending exactly on the limit still counts: at 16 ms a frame, 125 frames make 2000
        // ms and the 126th is left out, provided the share allows that many.
        if (ms > kAutoWarmupSeconds * 1000.0)
            return i;
    }
    return most;
}

} // namespace

std::size_t WarmupFrames(const WarmupRule& rule, const std::vector<double>& frameMs,
                         const std::vector<char>& stutters, const PlaceSpans& spans, bool placed,
                         const std::string& shown)
{
    const std::size_t n = frameMs.size();
    std::size_t cut = 0;
    switch (rule.kind) {
    case WarmupRule::Kind::None:
        return 0;
    case WarmupRule::Kind::Auto: {
        const std::size_t window = AutoWindow(frameMs);
        // The last flagged frame wins: stutters at 3 and 40 give a cut of 41. `stutters` must hold
        // at least `window` flags.
        for (std::size_t i = 0; i < window; ++i)
            if (stutters[i])
                cut = i + 1;
        return cut;
    }
    case WarmupRule::Kind::Seconds: {
        double ms = 0.0;
        while (cut < n && ms + frameMs[cut] <= rule.amount * 1000.0)
            ms += frameMs[cut++];
        break;
    }
    case WarmupRule::Kind::Loops:
        if (!placed)
            FailFile(shown, "--warmup " + ShownValue(rule.text) +
                                ": the frames' loops are unknown (the run has no distances)");
        // Up to the first frame whose loop is known and N or more.
        for (const PlaceSpan& span : spans) {
            // Frames of unknown loop ahead of the stopping span are cut too: spans of loop -1, 0
            // and 1 with 10, 200 and 200 frames give 210 for 1loop.
            if (span.loop >= 0 && span.loop >= rule.amount)
                break;
            cut += span.frames;
        }
        cut = std::min(cut, n);
        break;
    }
    // An empty run also ends here under a seconds or loops rule, since 0 >= 0.
    if (cut >= n)
        FailFile(shown, fmt::format("--warmup {} leaves out all {}", ShownValue(rule.text),
                                    Counted(n, "frame")));
    return cut;
}

std::size_t WarmupStutterFrames(const WarmupRule& rule, const std::vector<double>& frameMs)
{
    return rule.kind == WarmupRule::Kind::Auto ? AutoWindow(frameMs) : 0;
}
