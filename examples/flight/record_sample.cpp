// Records the knots of a CSV file through the library and saves the path by
// name: the file lands in base/__worlds/ beside this program.
//
//   record_sample KNOTS.csv [NAME]      (NAME defaults to "sample")
#include <cstdio>
#include <string>

#include "input_file.h"
#include "knot_csv.h"
#include "qxCam.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: record_sample KNOTS.csv [NAME]\n");
        return 2;
    }
    const std::string name = argc > 2 ? argv[2] : "sample";
    std::string text, error;
    ParsedKnots parsed;
    if (!ReadInputFile(argv[1], argv[1], &text, &error) ||
        !ParseKnotCsv(text, argv[1], &parsed, &error)) {
        std::fprintf(stderr, "record_sample: %s\n", error.c_str());
        return 1;
    }
    bool ok = quorFlyCam_Initialize() == S_OK && quorFlyCam_StartRecording() == S_OK;
    for (const KnotRecord& k : parsed.knots)
        ok = ok && quorFlyCam_AddKnot(&k.position, &k.direction) == S_OK;
    ok = ok && quorFlyCam_StopRecording(1) == S_OK && quorFlyCam_SavePath(name.c_str()) == S_OK;
    std::printf("%s: %zu knots, length %.1f\n", ok ? name.c_str() : "failed", parsed.knots.size(),
                static_cast<double>(quorFlyCam_GetLength()));
    quorFlyCam_Finalize();
    return ok ? 0 : 1;
}
