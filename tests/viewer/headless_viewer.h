// Running qxcam-viewer from a test and reading what it wrote: its exit
// status, stdout and stderr, the PNG frames, the frames CSV, and where a
// knot's camera sees a point.
#ifndef QXCAM_TESTS_VIEWER_HEADLESS_VIEWER_H
#define QXCAM_TESTS_VIEWER_HEADLESS_VIEWER_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "gl_convention.h"
#include "image.h"
#include "knot.h"
#include "png_file.h"

// The file `name` in the tests' output folder.
inline std::string Out(const std::string& name)
{
    return std::string(QXCAM_VIEWER_OUT) + "/" + name;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the viewer with `args` after the shell words `before` (such as
// "cd DIR && " or "env -u DISPLAY "); stdout and stderr go to
// Out(tag + ".stdout") and Out(tag + ".stderr"). Returns the exit status.
inline int RunViewerAfter(const std::string& before, const std::string& args,
                          const std::string& tag)
{
    std::filesystem::create_directories(QXCAM_VIEWER_OUT);
    const std::string command = before + "\"" + QXCAM_VIEWER_EXE + "\" " + args + " >\"" +
                                Out(tag + ".stdout") + "\" 2>\"" + Out(tag + ".stderr") + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunViewer(const std::string& args, const std::string& tag)
{
    return RunViewerAfter("", args, tag);
}

// The `--path` option for this run's own copy of the sample flight. The
// camera library opens a path file without sharing, and the default file
// library keeps that rule between processes, so viewers run side by side
// must not load the same file.
inline std::string PrivateSample(const std::string& tag)
{
    std::filesystem::create_directories(QXCAM_VIEWER_OUT);
    const std::string copy = Out(tag + ".quorFlyCam");
    std::filesystem::copy_file(QXCAM_VIEWER_SAMPLE, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return "--path \"" + copy + "\" ";
}

// Frames 1 to `count` of a --png folder.
inline std::vector<Image> ReadFrames(const std::string& dir, int count)
{
    std::vector<Image> frames;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05d.png", i + 1);
        Image image;
        std::string error;
        if (!ReadPng(dir + name, image, error)) {
            ADD_FAILURE() << error;
            image = MakeImage(1, 1, 0, 0, 0);
        }
        frames.push_back(image);
    }
    return frames;
}

inline double MeanDifference(const Image& a, const Image& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

inline std::vector<std::vector<std::string>> ReadCsv(const std::string& path, std::string& header)
{
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, header);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ','))
            fields.push_back(field);
        if (!line.empty() && line.back() == ',')
            fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

inline bool Red(const unsigned char* p)
{
    return p[0] > p[1] + 40 && p[0] > p[2] + 40;
}

inline bool Green(const unsigned char* p)
{
    return p[1] > p[0] + 40 && p[1] > p[2] + 40;
}

// Whether any pixel within `radius` of (x, y) passes `test`.
inline bool AnyNear(const Image& image, float x, float y, int radius,
                    bool (*test)(const unsigned char*))
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx;
            const int py = static_cast<int>(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < image.width && py < image.height &&
                test(PixelAt(image, px, py)))
                return true;
        }
    return false;
}

// The camera of a knot without roll, built here on its own: forward along
// the recorded direction, right = up x forward, up = forward x right
// (left-handed, +y up).
inline qxMatrix4 KnotView(const KnotRecord& knot)
{
    qxVec3 f = knot.direction;
    const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = qxVec3{f.x / fl, f.y / fl, f.z / fl};
    qxVec3 r{f.z, 0.0f, -f.x};
    const float rl = std::sqrt(r.x * r.x + r.z * r.z);
    r = qxVec3{r.x / rl, 0.0f, r.z / rl};
    const qxVec3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
    return ViewFromBasis(knot.position, r, u, f);
}

#endif
