/*
 * Loads runs from CSV files, settles which path they flew and gives each frame a loop, a bin and a
 * position along the loop. ReadRuns comes first; ResolvePath then checks that the runs agree on a
 * path and cuts it into bins. DeriveDistances fills in missing distances and has to run before
 * AnalyseRun, which leaves frames unplaced without them. AnalyseRun combines stutters, placement
 * and warm-up for one run. Input that contradicts itself ends in a failure that names the file
 * concerned.
 */
#include "analysis/run_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "analysis/stutters.h"
#include "file_io.h"
#include "path_file.h"
#include "path_identity.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

// Looks at the folder itself, not at its subfolders. The extension must be exactly ".csv" in lower
// case, and a directory with such a name is passed over.
std::vector<std::string> CsvFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".csv" && it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    if (ec)
        FailFile(folder, "cannot read the folder: " + ec.message());
    // A directory is listed in no particular order, so sorting keeps the run numbers the same from
    // call to call. The order is by character: run10.csv comes before run2.csv.
    std::sort(names.begin(), names.end());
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

} // namespace

// Runs keep the order of the arguments, with a folder replaced by its sorted files. Nothing is
// merged: a file named twice becomes two runs.
std::vector<RunData> ReadRuns(const std::vector<std::string>& arguments, const RunOptions& options,
                              ProvenanceFinder& finder)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        // With the error code a name that does not exist counts as no directory instead of
        // throwing, and is handled as a file below.
        if (fs::is_directory(argument, ec)) {
            const std::vector<std::string> inFolder = CsvFilesIn(argument);
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.push_back(argument);
        }
    }
    std::vector<RunData> runs;
    for (const std::string& file : files) {
        RunData run;
        run.shown = file;
        run.columns = ParseFramesCsv(ReadWholeFile(file, file), file, options.column);
        run.provenance = finder.Find(file);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Takes the path from --path if given, else from the stats JSON of a run. If neither names one, it
// returns a path that is not marked as known, which is no failure.
FlightPath ResolvePath(const std::vector<const RunData*>& runs, const RunOptions& options)
{
    const RunData* named = nullptr; // the first run whose stats JSON names its path
    // Comparing each hash with the first one found is enough to make them all equal. Runs without
    // a hash are skipped and so go unchecked.
    for (const RunData* run : runs) {
        const std::string& hash = run->provenance.pathHash;
        if (hash.empty())
            continue;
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
        path.name = fs::path(path.shown).stem().string();
    } else {
        // A run with a hash has precedence; only without one does the first run that names a path
        // file serve.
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
        try {
            bytes = ReadWholeFile(p.pathFile, p.pathFile);
        } catch (const ToolError& e) {
            Fail(std::string(e.what()) + " (the path file of " + withFile->shown +
                 "; give --path FILE)");
        }
        path.hash = PathIdentity(bytes.data(), bytes.size());
        // The bins would not fit the frames if the file had been edited after the run, so a
        // recorded hash must still match. Without one there is nothing to compare.
        if (!p.pathHash.empty() && path.hash != p.pathHash)
            FailFile(p.pathFile, "the path file has changed since " + withFile->shown +
                                     " flew it: its hash is " + path.hash +
                                     ", the stats JSON says " + p.pathHash);
        path.name = p.pathName.empty() ? fs::path(path.shown).stem().string() : p.pathName;
    }
    path.file = path.shown;
    std::string error;
    Check(DecodePathFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         path.shown, &path.knots, &error),
          error);
    path.bins = options.binLength > 0.0 ? DistanceBins(path.knots, options.binLength, path.shown)
                                        : SegmentBins(path.knots, path.shown);
    // Set last, after each step that can fail, so a known path has its knots and bins.
    path.known = true;
    return path;
}

// Changes the runs in place through the pointers and returns those that still have no distances.
// Runs that already have some are left alone.
std::vector<const RunData*> DeriveDistances(std::vector<RunData*> runs, const RunOptions& options)
{
    std::vector<const RunData*> unplaced;
    for (RunData* run : runs) {
        FrameColumns& c = run->columns;
        if (!c.distance.empty())
            continue;
        // A speed given as an option wins over the recorded one.
        const double speed = options.speed > 0.0 ? options.speed : run->provenance.speed;
        // Written as a negation so that NaN is turned away too.
        if (!(speed > 0.0) || !std::isfinite(speed)) {
            unplaced.push_back(run);
            continue;
        }
        c.distance.resize(c.frameMs.size());
        double ms = 0.0;
        for (std::size_t i = 0; i < c.frameMs.size(); ++i) {
            // The distance is taken before the frame's own time is added, so it is that of the
            // frame's start. At speed 200, frames of 10, 20 and 10 ms lie at 0, 2 and 6.
            c.distance[i] = speed * ms / 1000.0;
            ms += c.frameMs[i];
        }
        run->derivedDistance = true;
        run->derivedSpeed = speed;
    }
    return unplaced;
}

// The three vectors are as long as the frame list, and a frame without a distance keeps -1, -1 and
// NaN.
Placement PlaceFrames(const RunData& run, const PathBins& bins)
{
    const FrameColumns& c = run.columns;
    const std::size_t n = c.frameMs.size();
    Placement p;
    p.loop.assign(n, -1);
    p.bin.assign(n, -1);
    p.along.assign(n, std::nan(""));
    if (c.distance.empty())
        return p;
    const double length = bins.loopLength;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = c.distance[i];
        if (std::isnan(d))
            continue;
        // Checked before the division's result is converted to int, which a huge distance would
        // overflow.
        if (d / length >= kMaxLoops)
            FailFile(run.shown, fmt::format("the distance {} of frame {} lies more than {:g} "
                                            "loops along the path",
                                            d, i + 1, kMaxLoops));
        // A loop number from the CSV is preferred, and a negative one falls back to the division.
        // With length 100, distance 250 gives loop 2 and 50 along it.
        const int loop =
            !c.loop.empty() && c.loop[i] >= 0 ? c.loop[i] : static_cast<int>(d / length);
        // Clamping matters when the CSV's loop disagrees with the distance: 250 in loop 1 of
        // length 100 would be 150 and becomes 100.
        const double along = std::clamp(d - loop * length, 0.0, length);
        p.loop[i] = loop;
        p.bin[i] = BinAt(bins, along);
        p.along[i] = along;
    }
    return p;
}

// The result points to the run and does not copy it, so the run must outlive it and stay where it
// is.
AnalysedRun AnalyseRun(const RunData& run, const FlightPath& path, const WarmupRule& rule)
{
    AnalysedRun a;
    a.data = &run;
    const std::vector<double>& ms = run.columns.frameMs;
    // Searched over the whole run, since WarmupFrames needs the stutters to find where the warm-up
    // ends.
    a.stutters = FindStutters(ms);
    if (path.known) {
        a.place = PlaceFrames(run, path.bins);
    } else {
        a.place.loop.assign(ms.size(), -1);
        a.place.bin.assign(ms.size(), -1);
        a.place.along.assign(ms.size(), std::nan(""));
    }
    // An unplaced run passes an empty loop list instead of one full of -1.
    const bool placed = path.known && !run.columns.distance.empty();
    a.warmup =
        WarmupFrames(rule, ms, a.stutters, placed ? a.place.loop : std::vector<int>(), run.shown);
    // Takes the warm-up frames off the path again, but only now, because the warm-up rule needed
    // their loops.
    for (std::size_t i = 0; i < a.warmup; ++i) {
        a.place.loop[i] = -1;
        a.place.bin[i] = -1;
        a.place.along[i] = std::nan("");
    }
    return a;
}

std::vector<std::string> ProvenanceWarnings(const std::vector<const RunData*>& runs,
                                            const RunOptions& options)
{
    std::vector<std::string> lines;
    // With --path given the user has named the path, so no line is returned even for runs of
    // unknown origin.
    if (!options.pathFile.empty())
        return lines;
    for (const RunData* run : runs)
        if (!run->provenance.known)
            lines.push_back(run->shown + ": no stats JSON in its folder names this run; what it "
                                         "flew and ran on is unknown");
    return lines;
}
