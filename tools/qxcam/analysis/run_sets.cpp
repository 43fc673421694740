/*
 * Takes runs from their names to loop samples in two ways: a whole batch read on several threads,
 * or one run after another as each is written. Both list the run, settle the one path, read and
 * place the frames, analyse them and cut them into loops, in that order, and free the frames
 * unless they are wanted. A loop names its run by index within its side, so the runs, start times
 * and loops of a side must stay in step. The batch counts wall-clock time from the earliest start,
 * the collector from the first run added.
 */
#include "analysis/run_sets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <sys/stat.h>

#include "iso_time.h"
#include "tool_error.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// One run analysed and cut into loops.
struct Sampled {
    AnalysedRun analysed;
    std::vector<LoopSample> loops;
};

Sampled Sample(RunData& run, const FlightPath& path, const WarmupRule& warmup, std::size_t index,
               Metric metric, StutterScope scope)
{
    Sampled s;
    s.analysed = AnalyseRun(run, path, warmup, scope);
    // Without a path there are no bins to cut by, so the loops stay empty and only the analysis is
    // of use.
    if (path.known)
        s.loops = SampleLoops(s.analysed, path.bins, index, metric);
    return s;
}

// Calls work(i) for i in 0..count-1 on up to `most` threads (0: one a
// processor, up to 8); the first failure by i is thrown once all are done,
// so that the message does not depend on the threads.
template <typename Work> void ForEachParallel(std::size_t count, std::size_t most, const Work& work)
{
    // hardware_concurrency may answer 0 when it cannot tell, hence the lower bound of 1.
    if (most == 0)
        most = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::size_t threads = std::min(count, most);
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    auto drain = [&]() {
        // The atomic counter hands each index to one thread, so work(i) and failures[i] belong to
        // that thread alone and need no lock. A failure ends only its own item; the thread goes on
        // to the next.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread drains too: with threads = 4, three are started. With
    // one run or none, no thread is started at all.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(drain);
    drain();
    for (std::thread& t : pool)
        t.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

// Drops what grows with the frame count; the name, the provenance and the counters stay, which the
// warnings and the list of inputs still need.
void FreeFrames(RunData& run)
{
    run.columns = FrameColumns{};
    run.spans = PlaceSpans{};
    run.place = Placement{};
}

// Every loop's wall-clock start, from its run's start.
void SetWallSeconds(RunSet& side, double origin)
{
    // A run started at 1060 s with origin 1000 and a loop 2.5 s into it gives 62.5. A run with an
    // unknown start (NaN) gives NaN for its loops. `started` must already hold an entry for every
    // run the loops name.
    for (LoopSample& s : side.loops)
        s.wallSeconds = side.started[s.run] - origin + s.startSeconds;
}

} // namespace

void RefuseUnplaced(const FlightPath& path, const std::vector<const RunData*>& all,
                    const std::vector<const RunData*>& unplaced)
{
    // `all` must hold at least one run when the path is unknown, as its first is named in the
    // message.
    if (!path.known)
        FailFile(all.front()->shown, "the path this run flew is unknown (no stats JSON in its "
                                     "folder names it); give --path FILE");
    if (!unplaced.empty())
        FailFile(unplaced.front()->shown,
                 "no distance column and no speed known; give --speed S (with --path FILE) "
                 "to place the frames by their frame times");
}

double StartedSeconds(const Provenance& provenance)
{
    std::int64_t ms = 0;
    return ParseIsoTime(provenance.started, &ms) ? static_cast<double>(ms) / 1000.0 : kNan;
}

LoadedRuns LoadRunSets(const std::vector<std::vector<std::string>>& sides,
                       const RunOptions& options, const WarmupRule& warmup, bool mustPlace,
                       const SampleOptions& sampling)
{
    LoadedRuns loaded;
    std::vector<const RunData*> all;
    ProvenanceFinder finder;
    loaded.sides.resize(sides.size());
    // The lists of runs must not grow after this: `all`, and later each AnalysedRun, point at
    // their elements.
    for (std::size_t s = 0; s < sides.size(); ++s)
        loaded.sides[s].runs = ListRuns(sides[s], finder);
    // Each run by its side and index, in order.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    for (std::size_t s = 0; s < loaded.sides.size(); ++s)
        for (std::size_t i = 0; i < loaded.sides[s].runs.size(); ++i) {
            RunData& run = loaded.sides[s].runs[i];
            all.push_back(&run);
            order.emplace_back(s, i);
        }
    loaded.path = ResolvePath(all, options);
    // Refused here, before any CSV is read, since no frame could be placed anyway.
    if (mustPlace && !loaded.path.known)
        RefuseUnplaced(loaded.path, all, {});
    // Each run read in pieces, placed and cut into loops at once, several
    // at a time; only one run's frames a thread are held unless they are
    // kept. The first failure by run is the one told.
    const PlaceDetail detail =
        sampling.keepFrames && sampling.framePlaces ? PlaceDetail::EveryFrame : PlaceDetail::Spans;
    const StutterScope scope =
        sampling.keepFrames ? StutterScope::AllFrames : StutterScope::WarmupOnly;
    std::vector<Sampled> sampled(order.size());
    // char rather than bool: vector<bool> packs its flags into shared words, which threads writing
    // neighbouring entries would race on.
    std::vector<char> placed(order.size(), 1);
    ForEachParallel(order.size(), sampling.threads, [&](std::size_t k) {
        const auto [s, i] = order[k];
        RunData& run = loaded.sides[s].runs[i];
        placed[k] = ReadFrames({&run}, loaded.path, options, detail).empty() ? 1 : 0;
        // Not refused from within the thread: the run is only marked, and the first marked one in
        // order is named after the join. A run that fails to read is told before that, as
        // ForEachParallel throws first.
        if (mustPlace && !placed[k])
            return;
        sampled[k] = Sample(run, loaded.path, warmup, i, sampling.metric, scope);
        if (!sampling.keepFrames) {
            // The analysis points into the run, so it goes before the frames it was made from.
            sampled[k].analysed = AnalysedRun{};
            FreeFrames(run);
        }
    });
    std::vector<const RunData*> unplaced;
    for (std::size_t k = 0; k < order.size(); ++k)
        if (!placed[k])
            unplaced.push_back(all[k]);
    if (mustPlace)
        RefuseUnplaced(loaded.path, all, unplaced);
    double origin = std::numeric_limits<double>::infinity();
    // `order` goes side by side and run by run, so each push_back lands at the index its run has
    // in side.runs.
    for (std::size_t k = 0; k < order.size(); ++k) {
        RunSet& side = loaded.sides[order[k].first];
        if (sampling.keepFrames)
            side.analysed.push_back(std::move(sampled[k].analysed));
        side.loops.insert(side.loops.end(), sampled[k].loops.begin(), sampled[k].loops.end());
        side.started.push_back(StartedSeconds(side.runs[order[k].second].provenance));
        // The argument order matters: std::min returns its first argument when the comparison with
        // NaN is false, so an unknown start leaves origin as it was. If no start is known, origin
        // stays infinite and the wall seconds come out NaN.
        origin = std::min(origin, side.started.back());
    }
    // Has to wait until the loop above has seen every side, as both sides share one origin.
    for (RunSet& side : loaded.sides)
        SetWallSeconds(side, origin);
    loaded.warnings = ProvenanceWarnings(all, options);
    for (const RunData* run : all) {
        loaded.inputs.push_back(run->shown);
        if (run->provenance.known)
            loaded.inputs.push_back(run->provenance.statsJson);
    }
    if (loaded.path.known)
        loaded.inputs.push_back(loaded.path.file);
    // The pointers from `analysed` into `runs` survive the return, since moving a vector hands
    // over its buffer and leaves the elements in place.
    return loaded;
}

RunCollector::RunCollector(const RunOptions& options, const WarmupRule& warmup, Metric metric,
                           int sides)
    : options_(options), warmup_(warmup), metric_(metric)
{
    loaded_.sides.resize(static_cast<std::size_t>(sides));
}

void RunCollector::Add(std::size_t side, const std::string& csv, double started, int round)
{
    // A finder of its own: one that read the folder before this run's stats
    // JSON was written would not know it.
    ProvenanceFinder finder;
    std::vector<RunData> listed = ListRuns({csv}, finder);
    RunData& run = listed.front();
    const bool firstRun = !loaded_.path.known;
    if (firstRun) {
        // The path found for the first run serves all later ones; for those ResolvePath is called
        // only for its refusal and its result is dropped.
        loaded_.path = ResolvePath({&run}, options_);
        origin_ = started;
    } else {
        ResolvePath({&first_, &run}, options_); // refuses another path
    }
    if (!loaded_.path.known)
        RefuseUnplaced(loaded_.path, {&run}, {});
    const std::vector<const RunData*> unplaced =
        ReadFrames({&run}, loaded_.path, options_, PlaceDetail::Spans);
    RefuseUnplaced(loaded_.path, {&run}, unplaced);
    RunSet& set = loaded_.sides[side];
    // set.runs.size() is the index this run gets when it is pushed at the end, so nothing may be
    // added to set.runs in between.
    Sampled s =
        Sample(run, loaded_.path, warmup_, set.runs.size(), metric_, StutterScope::WarmupOnly);
    for (LoopSample& loop : s.loops) {
        loop.round = round;
        loop.wallSeconds = started - origin_ + loop.startSeconds;
    }
    FreeFrames(run);
    if (firstRun) {
        // A copy rather than a pointer into set.runs, whose elements move when the vector grows.
        first_.shown = run.shown;
        first_.provenance = run.provenance;
    }
    set.loops.insert(set.loops.end(), s.loops.begin(), s.loops.end());
    set.started.push_back(started);
    loaded_.inputs.push_back(run.shown);
    if (run.provenance.known)
        loaded_.inputs.push_back(run.provenance.statsJson);
    // Comes last, as the lines above still read the name and provenance that are moved out here.
    set.runs.push_back(std::move(run));
}

LoadedRuns& RunCollector::Loaded()
{
    std::vector<const RunData*> all;
    for (const RunSet& side : loaded_.sides)
        for (const RunData& run : side.runs)
            all.push_back(&run);
    loaded_.warnings = ProvenanceWarnings(all, options_);
    // May be called again after more runs are added: the warnings are made anew each time, and the
    // path file is listed once.
    if (loaded_.path.known && std::find(loaded_.inputs.begin(), loaded_.inputs.end(),
                                        loaded_.path.file) == loaded_.inputs.end())
        loaded_.inputs.push_back(loaded_.path.file);
    return loaded_;
}

std::string SharedRun(const RunSet& base, const RunSet& fresh)
{
    // Files are told apart by device and inode, and stat follows links, so a symbolic or hard link
    // to the same CSV counts as the same run. A file that stat fails on is passed over.
    std::set<std::pair<unsigned long long, unsigned long long>> seen;
    for (const RunData& run : fresh.runs) {
        struct stat st {};
        if (stat(run.shown.c_str(), &st) == 0)
            seen.emplace(static_cast<unsigned long long>(st.st_dev),
                         static_cast<unsigned long long>(st.st_ino));
    }
    for (const RunData& run : base.runs) {
        struct stat st {};
        if (stat(run.shown.c_str(), &st) == 0 &&
            seen.count({static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino)}))
            return run.shown;
    }
    return "";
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
        // Takes the first pair that differs, so each field gives at most one line however many
        // runs disagree. With BASE runs on X and Y and a NEW run on X, the Y run and the NEW run
        // are named. An empty value on either side is no difference.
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
