#include "path_knots.h"

#include "run_data_format.h"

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

PathSegments MakePathSegments(const KnotList& knots)
{
    PathSegments path;
    path.chordLengths = LoopChordLengths(knots);
    for (double length : path.chordLengths)
        path.loopLength += length;
    path.knotDistance = ChordDistances(knots);
    return path;
}

int SegmentAtDistance(const PathSegments& path, double distance)
{
    return SegmentAtRunDistance(path.knotDistance, distance);
}
