/*
 * Turns command arguments into records ready to be stored, without storing them itself.
 * ReadRunsToStore checks the options, then takes each argument's runs in turn: it resolves the
 * path, places the frames, analyses them and fills a StoredRun from the options, the provenance
 * and the summary. A failure on any run ends the whole call, so the caller gets all the runs or
 * none.
 */
#include "history/history_add.h"

#include <filesystem>
#include <set>

#include "analysis/run_sets.h"
#include "file_io.h"
#include "iso_time.h"
#include "path_identity.h"
#include "tool_error.h"

namespace {

// An empty value counts as blank here, so the caller passes only options that were given.
void CheckName(const std::string& option, const std::string& value)
{
    if (value.find_first_not_of(" \t") == std::string::npos)
        Fail(option + ": give a name that is not blank");
    // Read as unsigned so that the bytes of UTF-8 letters, 0x80 and up, are not taken for negative
    // numbers below 0x20.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f)
            Fail(option + ": the name holds a control character");
}

} // namespace

RunsToStore ReadRunsToStore(const std::vector<std::string>& arguments,
                            const HistoryAddOptions& options, std::int64_t nowMs)
{
    for (const auto& [option, value] :
         {std::pair<const char*, const std::string*>{"--commit", &options.commit},
          {"--branch", &options.branch},
          {"--machine", &options.machine}})
        if (!value->empty())
            CheckName(option, *value);
    // Parsed once before any file is read, so a bad --time fails early; the value is used only
    // when the option was given.
    std::int64_t givenTime = 0;
    if (!options.time.empty() && !ParseIsoTime(options.time, &givenTime))
        Fail("--time " + options.time +
             ": not an ISO 8601 time (2026-01-02T10:00:00Z, say, or with +01:00)");

    RunsToStore out;
    std::set<std::string> pathsSeen;
    ProvenanceFinder finder;
    for (const std::string& argument : arguments) {
        std::vector<RunData> runs = ListRuns({argument}, finder);
        for (RunData& data : runs) {
            // Each run on its own path: one add may hold runs of several.
            const FlightPath path = ResolvePath({&data}, options.run);
            // The path is checked on its own first, because ReadFrames needs it; the second check
            // adds the frames read.
            RefuseUnplaced(path, {&data}, {});
            RefuseUnplaced(path, {&data}, ReadFrames({&data}, path, options.run));
            const AnalysedRun analysed = AnalyseRun(data, path, options.warmup);
            const Provenance& p = data.provenance;

            StoredRun run;
            run.file = data.shown;
            std::string error;
            if (!FileIdentity(data.shown, data.shown, &run.contentHash, &error))
                Fail(error);
            run.commit = options.commit.empty() ? data.provenance.commit : options.commit;
            if (run.commit.empty())
                FailFile(data.shown, "no commit known: its stats JSON names no build commit; "
                                     "give --commit ID");
            // Unlike commit and machine, the branch has no fallback in the provenance and stays
            // empty when not given.
            run.branch = options.branch;
            run.addedMs = nowMs;
            if (!options.time.empty()) {
                run.timeMs = givenTime;
                run.timeSource = "given";
            } else if (!p.started.empty()) {
                // A start time that is present but unreadable is an error rather than a reason to
                // use the time of the add, which would put the run at the wrong place in the
                // history.
                if (!ParseIsoTime(p.started, &run.timeMs))
                    FailFile(data.shown, "its stats JSON's start time " + p.started +
                                             " is not an ISO 8601 time; give --time");
                run.timeSource = "started";
            } else {
                run.timeMs = nowMs;
                run.timeSource = "added";
            }
            run.pathHash = path.hash;
            run.machine = options.machine.empty() ? p.machine : options.machine;
            run.renderer = p.renderer;
            run.frameSize = p.frame;
            run.program = p.program;
            // A speed derived from the run's distance comes first, then a positive one from the
            // provenance; otherwise the field keeps its default.
            run.speed = data.derivedDistance ? data.derivedSpeed
                        : p.speed > 0.0      ? p.speed
                                             : run.speed;
            run.warmupRule = options.warmup.text;
            run.summary = SummariseRun(analysed, path.bins);
            // A run without loops has no level to compare later, so it is refused here.
            if (run.summary.loops.empty())
                FailFile(data.shown, "no frame of the run lies on the path after the warm-up; "
                                     "nothing to store");
            out.runs.push_back(std::move(run));

            // insert reports true only for a hash not met before, so a path flown by several runs,
            // even across arguments, is listed once.
            if (pathsSeen.insert(path.hash).second)
                out.paths.push_back({path.hash, path.name, path.knots, path.bins});
        }
        // Warnings weigh the runs of one argument together, not those of different arguments. The
        // pointers stay valid because runs no longer changes.
        std::vector<const RunData*> views;
        for (const RunData& r : runs)
            views.push_back(&r);
        const std::vector<std::string> warnings = ProvenanceWarnings(views, options.run);
        out.warnings.insert(out.warnings.end(), warnings.begin(), warnings.end());
    }
    return out;
}
