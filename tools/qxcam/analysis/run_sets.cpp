#include "analysis/run_sets.h"

#include <fmt/format.h>

#include "tool_error.h"

LoadedRuns LoadRunSets(const std::vector<std::vector<std::string>>& sides,
                       const RunOptions& options, const WarmupRule& warmup, bool mustPlace)
{
    LoadedRuns loaded;
    ProvenanceFinder finder;
    std::vector<const RunData*> all;
    std::vector<RunData*> mutableRuns;
    for (const std::vector<std::string>& arguments : sides) {
        RunSet side;
        side.runs = ListRuns(arguments, finder);
        loaded.sides.push_back(std::move(side));
    }
    for (RunSet& side : loaded.sides)
        for (RunData& run : side.runs) {
            all.push_back(&run);
            mutableRuns.push_back(&run);
        }
    loaded.path = ResolvePath(all, options);
    const std::vector<const RunData*> unplaced = ReadFrames(mutableRuns, loaded.path, options);
    if (mustPlace) {
        if (!loaded.path.known)
            FailFile(all.front()->shown, "the path this run flew is unknown (no stats JSON in its "
                                         "folder names it); give --path FILE");
        if (!unplaced.empty())
            FailFile(unplaced.front()->shown,
                     "no distance column and no speed known; give --speed S (with --path FILE) "
                     "to place the frames by their frame times");
    }
    for (RunSet& side : loaded.sides) {
        for (std::size_t i = 0; i < side.runs.size(); ++i) {
            side.analysed.push_back(AnalyseRun(side.runs[i], loaded.path, warmup));
            if (loaded.path.known) {
                const std::vector<LoopSample> loops =
                    SampleLoops(side.analysed.back(), loaded.path.bins, i);
                side.loops.insert(side.loops.end(), loops.begin(), loops.end());
            }
        }
    }
    loaded.warnings = ProvenanceWarnings(all, options);
    for (const RunData* run : all) {
        loaded.inputs.push_back(run->shown);
        if (run->provenance.known)
            loaded.inputs.push_back(run->provenance.statsJson);
    }
    if (loaded.path.known)
        loaded.inputs.push_back(loaded.path.file);
    return loaded;
}

std::vector<std::string> ProvenanceDifferences(const RunSet& base, const RunSet& fresh)
{
    std::vector<std::string> lines;
    struct Field {
        const char* what;
        std::string Provenance::*member;
    };
    const Field fields[] = {{"renderers", &Provenance::renderer},
                            {"machines", &Provenance::machine},
                            {"frame sizes", &Provenance::frame}};
    for (const Field& field : fields) {
        const RunData* a = nullptr;
        const RunData* b = nullptr;
        for (const RunData& x : base.runs)
            for (const RunData& y : fresh.runs)
                if (!a && !(x.provenance.*field.member).empty() &&
                    !(y.provenance.*field.member).empty() &&
                    x.provenance.*field.member != y.provenance.*field.member) {
                    a = &x;
                    b = &y;
                }
        if (a)
            lines.push_back(fmt::format("BASE and NEW ran on different {}: {} on {}, {} on {}",
                                        field.what, a->shown, a->provenance.*field.member, b->shown,
                                        b->provenance.*field.member));
    }
    return lines;
}
