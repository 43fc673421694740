/*
 * Reads the file line by line, holds the first line to a fixed header and appends one knot per
 * later non-empty line; knots read before a bad line stay in the list.
 */
#include "knot_csv.h"

#include <cstdio>
#include <fstream>

bool ReadKnotCsv(const std::string& path, std::vector<CsvKnot>& knots, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A CRLF file leaves '\r' here, which would fail the header comparison.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != "px,py,pz,dx,dy,dz") {
                error = path + ":1: expected the header px,py,pz,dx,dy,dz";
                return false;
            }
            continue;
        }
        if (line.empty())
            continue;
        CsvKnot k;
        char tail = 0;
        // The final %c converts only when something follows the sixth number: "1,2,3,4,5,6" gives
        // 6, "1,2,3,4,5,6,7" gives 7.
        if (std::sscanf(line.c_str(), "%f,%f,%f,%f,%f,%f%c", &k.position.x, &k.position.y,
                        &k.position.z, &k.direction.x, &k.direction.y, &k.direction.z,
                        &tail) != 6) {
            error = path + ":" + std::to_string(number) + ": expected six numbers";
            return false;
        }
        knots.push_back(k);
    }
    return true;
}
