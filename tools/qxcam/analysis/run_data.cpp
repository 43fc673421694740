/*
 * Leads from file and folder names to analysed runs. ListRuns gathers the files with their
 * provenance, ResolvePath settles the one path they flew, ReadFrames streams each CSV through
 * RunSink, which places frames as it reads them, and AnalyseRun finds the stutters and the warm-up
 * and takes the warm-up's frames out of their places. The path has to be resolved before the
 * frames are read, because without its bins the sink places nothing. Places are kept as spans of
 * frames and, on request, per frame as well; the two must agree.
 */
#include "analysis/run_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "analysis/stutters.h"
#include "file_io.h"
#include "input_file.h"
#include "message_text.h"
#include "path_file.h"
#include "path_identity.h"
#include "run_data_format.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

// Looks at the folder itself, not at folders within it, and takes the extension exactly as ".csv".
// The file system gives entries in no set order, so the sort is what makes the numbering of the
// runs repeatable.
std::vector<std::string> CsvFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With an error_code the iterator does not throw: failing to open the folder or to step on
    // ends the loop, and the test after it reports the error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".csv" && it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    if (ec)
        FailFile(folder, "cannot read the folder: " + ec.message());
    std::sort(names.begin(), names.end(), NaturalLess);
    if (names.empty())
        FailFile(folder, "the folder holds no .csv file");
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back((fs::path(folder) / name).string());
    return files;
}

std::string PathOf(const RunData& run)
{
    const Provenance& p = run.provenance;
    return (p.pathName.empty() ? std::string("a path") : p.pathName) + " (" + p.pathHash + ")";
}

// The bin a distance along the loop falls in, by BinAt's rule (the last
// bin whose start is at or below it), asking first whether it is bin
// `guess` (the frame before's, or -1), where most frames lie.
int BinNear(const PathBins& bins, double inLoop, int guess)
{
    const std::vector<PathBin>& b = bins.bins;
    if (guess >= 0) {
        const std::size_t g = static_cast<std::size_t>(guess);
        // The last bin has no upper edge to test. With bins from 0, 10 and 25 and guess 1, a
        // distance of 12 is answered at once, while 25 fails the test and goes to BinAt.
        if (b[g].from <= inLoop && (g + 1 == b.size() || inLoop < b[g + 1].from))
            return guess;
    }
    return BinAt(bins, inLoop);
}

// Places one frame: the rule of run_data.h. Answers whether its loop column
// disagreed with its distance; *bin comes in as the guess for BinNear.
bool PlaceFrame(const PathBins& bins, double distance, int loopColumn, std::int32_t* loop,
                std::int32_t* bin, float* along, const std::string& shown, std::size_t frame)
{
    const double length = bins.loopLength;
    const double loops = distance / length;
    // Tested before the cast below, since casting a double too large for an int is undefined.
    if (loops >= kMaxRunLoops)
        FailFile(shown, fmt::format("the distance {} of frame {} lies more than {} loops along "
                                    "the path",
                                    NumberText(distance), frame, kMaxRunLoops));
    int k = static_cast<int>(loops);
    bool disagrees = false;
    if (loopColumn >= 0) {
        // The column decides at the seam between loops. With a length of 100, distance 200 and
        // column 1 the offset is 100, still within the slack, so the frame stays at the end of
        // loop 1; by distance alone it would start loop 2. An offset outside the slack leaves the
        // loop found from the distance.
        const double offset = distance - loopColumn * length;
        disagrees = offset < -kLoopSlack * length || offset > (1.0 + kLoopSlack) * length;
        if (!disagrees)
            k = loopColumn;
    }
    // The slack lets a frame lie slightly before or past its loop; clamping puts it on the nearer
    // end, so it still gets a bin.
    const double inLoop = std::clamp(distance - k * length, 0.0, length);
    *loop = k;
    *bin = BinNear(bins, inLoop, *bin);
    *along = static_cast<float>(inLoop);
    return disagrees;
}

// Reads a CSV into a run: the frame times, and the places when `bins` is
// given and the distances are known.
class RunSink : public FrameSink {
  public:
    // Holds references to the run and the bins, which must outlive the sink. Begin has to come
    // before Reserve and Row, as it decides whether frames are placed at all.
    RunSink(RunData& run, const PathBins* bins, double speed, PlaceDetail detail)
        : run_(run), bins_(bins), speed_(speed), everyFrame_(detail == PlaceDetail::EveryFrame)
    {
        run_.detail = detail;
    }
    void Begin(const FramesCsvLayout& layout) override
    {
        run_.distanceColumn = layout.distance;
        // A distance column takes precedence; the speed serves only when there is none.
        run_.derivedDistance = !layout.distance && speed_ > 0.0;
        run_.derivedSpeed = run_.derivedDistance ? speed_ : 0.0;
        placing_ = bins_ != nullptr && (layout.distance || run_.derivedDistance);
        loopColumn_ = layout.loop;
    }
    void Reserve(std::size_t rows) override
    {
        run_.columns.frameMs.reserve(rows);
        if (placing_ && everyFrame_) {
            run_.place.loop.reserve(rows);
            run_.place.bin.reserve(rows);
            run_.place.along.reserve(rows);
        }
    }
    void Row(double frameMs, double distance, int loop) override
    {
        run_.columns.frameMs.push_back(frameMs);
        if (!placing_)
            return;
        // The distance is that at the start of the frame, so the time is added afterwards. At
        // speed 10, frames of 20 and 30 ms start at 0 and 0.2, and the next one at 0.5.
        if (run_.derivedDistance) {
            distance = speed_ * ms_ / 1000.0;
            ms_ += frameMs;
        }
        // These values mark a frame as unplaced and stand when its distance is NaN.
        std::int32_t k = -1, bin = -1;
        float along = std::nanf("");
        if (!std::isnan(distance)) {
            // PlaceFrame reads the bin as its guess before writing the answer. Frames without a
            // distance leave lastBin_ alone, so the guess carries over a gap.
            bin = lastBin_;
            if (PlaceFrame(*bins_, distance, loopColumn_ ? loop : -1, &k, &bin, &along, run_.shown,
                           run_.columns.frameMs.size()))
                ++run_.loopMismatches;
            lastBin_ = bin;
        }
        // Unplaced frames are added too, so that the spans cover every row; Analyse rejects spans
        // whose total differs from the number of frames.
        AppendPlace(run_.spans, k, bin);
        if (everyFrame_) {
            run_.place.loop.push_back(k);
            run_.place.bin.push_back(bin);
            run_.place.along.push_back(along);
        }
    }

  private:
    RunData& run_;
    const PathBins* bins_;
    double speed_;
    bool everyFrame_;
    double ms_ = 0.0; // the frame times so far
    bool placing_ = false;
    bool loopColumn_ = false;
    std::int32_t lastBin_ = -1;
};

// Gives all n frames the same marks that RunSink uses for a frame without a distance.
void Unplace(Placement& p, std::size_t n)
{
    p.loop.assign(n, -1);
    p.bin.assign(n, -1);
    p.along.assign(n, std::nanf(""));
}

} // namespace

// Keeps the order of the arguments, with a folder's files standing where the folder stood. A file
// named twice gives two runs.
std::vector<RunData> ListRuns(const std::vector<std::string>& arguments, ProvenanceFinder& finder)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        // A name that does not exist is no directory either, so it goes on as a file and fails
        // when opened below.
        if (fs::is_directory(argument, ec)) {
            const std::vector<std::string> inFolder = CsvFilesIn(argument);
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.push_back(argument);
        }
    }
    std::vector<RunData> runs;
    for (const std::string& file : files) {
        // A run that cannot be read is said so first, before anything is
        // asked of its place.
        InputFile input;
        std::string error;
        Check(input.Open(file, file, &error), error);
        RunData run;
        run.shown = file;
        run.provenance = finder.Find(file);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Returns the runs that have neither a distance column nor a usable speed; their frame times are
// read all the same.
std::vector<const RunData*> ReadFrames(const std::vector<RunData*>& runs, const FlightPath& path,
                                       const RunOptions& options, PlaceDetail detail)
{
    std::vector<const RunData*> unplaced;
    for (RunData* run : runs) {
        double speed = options.speed > 0.0 ? options.speed : run->provenance.speed;
        // Written as a negation so that NaN is caught as well; zero then stands for no speed.
        if (!(speed > 0.0) || !std::isfinite(speed))
            speed = 0.0;
        RunSink sink(*run, path.known ? &path.bins : nullptr, speed, detail);
        ReadFramesCsvFile(run->shown, run->shown, options.column, sink);
        run->rows = run->columns.frameMs.size();
        if (!run->distanceColumn && !run->derivedDistance)
            unplaced.push_back(run);
    }
    return unplaced;
}

// Either the given path file or one named by a run's provenance, checked against the hash the runs
// recorded. When neither names a file, the path is returned without being marked as known.
FlightPath ResolvePath(const std::vector<const RunData*>& runs, const RunOptions& options)
{
    const RunData* named = nullptr; // the first run whose stats JSON names its path
    for (const RunData* run : runs) {
        const std::string& hash = run->provenance.pathHash;
        if (hash.empty())
            continue;
        // Each hash is held against the first one found. A run without a hash is passed over, so
        // it cannot contradict the others.
        if (named == nullptr)
            named = run;
        else if (hash != named->provenance.pathHash)
            FailFile(run->shown, "flew another path than " + named->shown + ": " + PathOf(*run) +
                                     ", not " + PathOf(*named) +
                                     "; runs of different paths are not compared");
    }
    FlightPath path;
    std::string bytes;
    if (!options.pathFile.empty()) {
        path.shown = options.pathFile;
        bytes = ReadWholeFile(path.shown, path.shown);
        path.hash = PathIdentity(bytes.data(), bytes.size());
        if (named && named->provenance.pathHash != path.hash)
            FailFile(named->shown, "flew " + PathOf(*named) + ", not --path " + path.shown + " (" +
                                       path.hash + ")");
        path.name = ShowableText(fs::path(path.shown).stem().string());
    } else {
        // A run with a hash comes first, even if it names no file, which then fails below. Only
        // when no run has a hash does the first one with a path file serve.
        const RunData* withFile = named;
        for (const RunData* run : runs)
            if (!withFile && !run->provenance.pathFile.empty())
                withFile = run;
        if (!withFile)
            return path;
        const Provenance& p = withFile->provenance;
        if (p.pathFile.empty())
            FailFile(withFile->shown,
                     "its stats JSON " + p.statsJson + " names no path file; give --path FILE");
        path.shown = p.pathFile;
        // Caught to add which run named the file and how to give another; the bare message would
        // not say why it was being read.
        try {
            bytes = ReadWholeFile(p.pathFile, p.pathFile);
        } catch (const ToolError& e) {
            Fail(std::string(e.what()) + " (the path file of " + withFile->shown +
                 "; give --path FILE)");
        }
        path.hash = PathIdentity(bytes.data(), bytes.size());
        // The file may have been edited after the run, and its bins would then not fit the frames.
        // Without a recorded hash there is nothing to compare.
        if (!p.pathHash.empty() && path.hash != p.pathHash)
            FailFile(p.pathFile, "the path file has changed since " + withFile->shown +
                                     " flew it: its hash is " + path.hash +
                                     ", the stats JSON says " + p.pathHash);
        path.name =
            p.pathName.empty() ? ShowableText(fs::path(path.shown).stem().string()) : p.pathName;
    }
    path.file = path.shown;
    std::string error;
    Check(DecodePathFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         path.shown, &path.knots, &error),
          error);
    path.bins = options.binLength > 0.0 ? DistanceBins(path.knots, options.binLength, path.shown)
                                        : SegmentBins(path.knots, path.shown);
    // Set last, once the file is decoded and the bins are made, so a known path is a complete one.
    path.known = true;
    return path;
}

// The counterpart of RunSink for runs whose distances are held in columns. It uses the same
// PlaceFrame but does not count disagreements of the loop column.
Placement PlaceFrames(const RunData& run, const PathBins& bins)
{
    const FrameColumns& c = run.columns;
    const std::size_t n = c.frameMs.size();
    Placement p;
    Unplace(p, n);
    if (c.distance.empty())
        return p;
    std::int32_t guess = -1;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(c.distance[i])) {
            // Put in before the call because PlaceFrame takes its guess from the slot it writes
            // to.
            p.bin[i] = guess;
            PlaceFrame(bins, c.distance[i], c.loop.empty() ? -1 : c.loop[i], &p.loop[i], &p.bin[i],
                       &p.along[i], run.shown, i + 1);
            guess = p.bin[i];
        }
    return p;
}

namespace {

// The run's own places (`spans`, and `place` per frame when it has them)
// when it was read placed, else it is placed from its columns when built
// in memory with distances, else left unplaced.
AnalysedRun Analyse(const RunData& run, PlaceSpans spans, Placement place, const FlightPath& path,
                    const WarmupRule& rule, StutterScope scope)
{
    AnalysedRun a;
    // The result points at the run, so the run must stay alive and where it is; a vector of runs
    // must not grow afterwards.
    a.data = &run;
    const std::vector<double>& ms = run.columns.frameMs;
    const std::size_t n = ms.size();
    a.stutters = scope == StutterScope::AllFrames ? FindStutters(ms)
                                                  : FindStutters(ms, WarmupStutterFrames(rule, ms));
    bool placed = false;
    // Spans that do not cover exactly n frames are not used, as their positions could not be
    // matched to the frame times.
    if (path.known && n > 0 && FramesIn(spans) == n) {
        a.spans = std::move(spans);
        if (place.bin.size() == n)
            a.place = std::move(place);
        placed = true;
    } else if (path.known && !run.columns.distance.empty()) {
        a.place = PlaceFrames(run, path.bins);
        a.spans = SpansOf(a.place.loop, a.place.bin);
        placed = true;
    } else {
        AppendUnplaced(a.spans, n);
        if (run.detail == PlaceDetail::EveryFrame)
            Unplace(a.place, n);
    }
    // Comes before the places are cleared, since the rule is given the spans and may need them to
    // find the end of a loop.
    a.warmup = WarmupFrames(rule, ms, a.stutters, a.spans, placed, run.shown);
    UnplaceFirst(a.spans, a.warmup);
    // Keeps the per-frame places in step with the spans. The stutter flags of the warm-up stay
    // set, so whoever counts them has to start after it.
    if (!a.place.bin.empty())
        for (std::size_t i = 0; i < a.warmup; ++i) {
            a.place.loop[i] = -1;
            a.place.bin[i] = -1;
            a.place.along[i] = std::nanf("");
        }
    return a;
}

} // namespace

// Moves the places out of the run to save a copy and leaves empty ones behind. A second call on
// the same run finds none and falls back to its distance columns, or to unplaced frames.
AnalysedRun AnalyseRun(RunData& run, const FlightPath& path, const WarmupRule& rule,
                       StutterScope scope)
{
    AnalysedRun a = Analyse(run, std::move(run.spans), std::move(run.place), path, rule, scope);
    run.spans = PlaceSpans{};
    run.place = Placement{};
    return a;
}

// Copies the places, so the run can be analysed again, for instance with another warm-up rule.
AnalysedRun AnalyseRun(const RunData& run, const FlightPath& path, const WarmupRule& rule,
                       StutterScope scope)
{
    return Analyse(run, run.spans, run.place, path, rule, scope);
}

// Returns a reference either to the run's own spans or to `made`, so both must live as long as the
// result is used. Without per-frame places either, all frames form an unplaced stretch, and the
// spans still cover the run.
const PlaceSpans& SpansOfRun(const AnalysedRun& run, PlaceSpans& made)
{
    if (!run.spans.empty())
        return run.spans;
    made = SpansOf(run.place.loop, run.place.bin);
    if (made.empty() && run.data != nullptr)
        AppendUnplaced(made, run.data->columns.frameMs.size());
    return made;
}

std::vector<std::string> ProvenanceWarnings(const std::vector<const RunData*>& runs,
                                            const RunOptions& options)
{
    std::vector<std::string> lines;
    for (const RunData* run : runs) {
        // Giving a path file silences this warning, as the path is then known without the stats
        // JSON.
        if (!run->provenance.known && options.pathFile.empty())
            lines.push_back(run->shown + ": no stats JSON in its folder names this run; what it "
                                         "flew and ran on is unknown");
        // The total is the larger of the rows counted on reading and the frame times now held, so
        // it serves runs that have just one of the two.
        if (run->loopMismatches > 0)
            lines.push_back(fmt::format(
                "{}: the loop column disagrees with the distance on {} of {}; they are placed "
                "by their distance",
                run->shown, Counted(run->loopMismatches, "frame"),
                Counted(std::max(run->rows, run->columns.frameMs.size()), "frame")));
    }
    return lines;
}
