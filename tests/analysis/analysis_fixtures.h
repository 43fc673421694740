// What the analysis tests build their runs from: a square loop of four
// segments of 100 (its knots and its path file), runs placed on it loop by
// loop, and a folder of the test's own for files.
#ifndef QXCAM_TESTS_ANALYSIS_FIXTURES_H
#define QXCAM_TESTS_ANALYSIS_FIXTURES_H

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/run_data.h"
#include "path_file.h"
#include "path_identity.h"
#include "temp_files.h"

// The square 0,0 -> 0,100 -> 100,100 -> 100,0 -> back, with its closing copy.
inline KnotList SquareKnots()
{
    const float corners[5][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
    KnotList knots;
    for (const auto& c : corners)
        knots.push_back({{c[0], 0.0f, c[1]}, {0.0f, 0.0f, 1.0f}});
    return knots;
}

inline std::string SquarePathFileBytes()
{
    const std::vector<std::uint8_t> bytes = PathFileBytes(SquareKnots());
    return std::string(bytes.begin(), bytes.end());
}

// The identity run data gives a path file of these bytes.
inline std::string IdentityOf(const std::string& bytes)
{
    return PathIdentity(bytes.data(), bytes.size());
}

inline FlightPath SquarePath()
{
    FlightPath path;
    path.known = true;
    path.name = path.shown = path.file = "square";
    path.knots = SquareKnots();
    path.bins = SegmentBins(path.knots, "square");
    return path;
}

// A run of `loops` loops over the square at `framesPerBin` evenly spaced
// frames per segment; frame time ms(loop, segment, frame in segment).
inline RunData SquareRun(int loops, int framesPerBin,
                         const std::function<double(int, int, int)>& ms)
{
    RunData run;
    run.shown = "square.csv";
    for (int loop = 0; loop < loops; ++loop)
        for (int bin = 0; bin < 4; ++bin)
            for (int k = 0; k < framesPerBin; ++k) {
                run.columns.frameMs.push_back(ms(loop, bin, k));
                run.columns.distance.push_back(loop * 400.0 + bin * 100.0 +
                                               (k + 0.5) * 100.0 / framesPerBin);
            }
    return run;
}

// A folder of the test's own under the system's temporary folder, removed
// with everything in it at the end.
class TempFolder {
  public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() / UniqueName("qxcam_analysis_", "test"))
    {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes `text` to the named file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    std::string Path(const std::string& name) const
    {
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

#endif
