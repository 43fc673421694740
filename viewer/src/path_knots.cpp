#include "path_knots.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const char kHeader[26] = "FLY CAM PATH (1.0.0.0000)";

int32_t ReadInt32LE(const unsigned char* p)
{
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

float ReadFloatLE(const unsigned char* p)
{
    int32_t bits = ReadInt32LE(p);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

double Distance(const qxVec3& a, const qxVec3& b)
{
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    double dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

std::string PathFileForName(const std::string& name, const std::string& launchDirectory)
{
    if (name.find(':') != std::string::npos || (!name.empty() && name[0] == '/'))
        return name;
    std::string file = launchDirectory + "base/__worlds/" + name + ".quorFlyCam";
    for (char& c : file)
        if (c == '\\')
            c = '/';
    return file;
}

bool ReadPathKnots(const std::string& file, std::vector<PathKnot>& knots, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot open";
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof kHeader + 4 || std::memcmp(bytes.data(), kHeader, sizeof kHeader)) {
        error = file + ": not a path file";
        return false;
    }
    int32_t count = ReadInt32LE(bytes.data() + sizeof kHeader);
    if (count < 0)
        count = 0;
    const std::size_t start = sizeof kHeader + 4;
    if ((bytes.size() - start) / 24 < static_cast<std::size_t>(count)) {
        error = file + ": shorter than its knot count";
        return false;
    }
    knots.clear();
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes.data() + start + 24 * static_cast<std::size_t>(i);
        PathKnot k;
        k.position = qxVec3{ReadFloatLE(p), ReadFloatLE(p + 4), ReadFloatLE(p + 8)};
        k.direction = qxVec3{ReadFloatLE(p + 12), ReadFloatLE(p + 16), ReadFloatLE(p + 20)};
        knots.push_back(k);
    }
    return true;
}

PathSegments MakePathSegments(const std::vector<PathKnot>& knots)
{
    PathSegments path;
    if (knots.size() < 2)
        return path;
    const std::size_t period = knots.size() - 1;
    for (std::size_t i = 0; i < period; ++i) {
        double length = Distance(knots[i].position, knots[(i + 1) % period].position);
        path.chordLengths.push_back(length);
        path.loopLength += length;
    }
    return path;
}

int SegmentAtDistance(const PathSegments& path, double distance)
{
    if (!(path.loopLength > 0.0) || !std::isfinite(distance))
        return -1;
    double d = std::fmod(distance, path.loopLength);
    if (d < 0.0)
        d += path.loopLength;
    for (std::size_t i = 0; i < path.chordLengths.size(); ++i) {
        if (path.chordLengths[i] > d)
            return static_cast<int>(i);
        d -= path.chordLengths[i];
    }
    // Rounding left the distance at the very end of the loop.
    return static_cast<int>(path.chordLengths.size()) - 1;
}
