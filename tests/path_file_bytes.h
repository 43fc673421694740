// The bytes of a path file, for tests and fuzzers: the shared path-file
// writer (path_file.h) and a shorthand for hand-made knots.
#ifndef QXCAM_TESTS_PATH_FILE_BYTES_H
#define QXCAM_TESTS_PATH_FILE_BYTES_H

#include <stdint.h>

#include <vector>

#include "path_file.h"

// One knot: its position, then its direction.
inline void AppendKnot(std::vector<uint8_t>& out, float px, float py, float pz, float dx, float dy,
                       float dz)
{
    AppendPathFileKnot(out, {{px, py, pz}, {dx, dy, dz}});
}

#endif
