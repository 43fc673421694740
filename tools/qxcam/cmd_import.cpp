// qxcam import: records knots from a CSV or JSON file through the camera
// library (StartRecording, AddKnot, StopRecording) and saves the path file
// with SavePath.
#include <fmt/format.h>

#include "camera.h"
#include "commands.h"
#include "file_io.h"
#include "knot_input.h"
#include "output_format.h"
#include "tool_error.h"

namespace {

// The most knots a recording may hold: with the closing copy the recording
// adds, they fill the camera's curve.
constexpr std::size_t kMaxRecordedKnots = kCurvePoints - 1;

ParsedKnots ReadKnots(const std::string& input)
{
    const std::string ext = LowerExtension(input);
    if (ext != ".csv" && ext != ".json")
        FailFile(input, "unknown input format \"" + ext + "\"; give a .csv or a .json file");
    const std::string text = ReadWholeFile(input, input);
    return ext == ".csv" ? ParseKnotCsv(text, input) : ParseKnotJson(text, input);
}

// The camera cannot orient a knot whose look direction is zero or vertical
// (world up is its reference), so such rows are refused.
void CheckDirections(const ParsedKnots& parsed, const std::string& input)
{
    for (std::size_t k = 0; k < parsed.knots.size(); ++k) {
        const qxVec3& d = parsed.knots[k].direction;
        if (d.x == 0.0f && d.z == 0.0f)
            FailFile(input, parsed.lines[k],
                     d.y == 0.0f ? "the look direction is zero"
                                 : "the look direction is vertical; the camera needs a "
                                   "horizontal part to know which way is up");
    }
}

} // namespace

void RunImport(const ImportOptions& options)
{
    ParsedKnots parsed = ReadKnots(options.input);
    if (parsed.knots.empty())
        FailFile(options.input, "no knots to record");
    CheckDirections(parsed, options.input);

    // A file exported with its closing copy: the recording adds that copy
    // itself, so a last row equal to the first is not recorded twice.
    bool droppedClosingCopy = false;
    if (EndsWithClosingCopy(parsed.knots)) {
        parsed.knots.pop_back();
        droppedClosingCopy = true;
    }
    if (parsed.knots.size() > kMaxRecordedKnots)
        FailFile(options.input, fmt::format("{} knots; the camera's curve holds at most {} "
                                            "and the closing copy",
                                            parsed.knots.size(), kMaxRecordedKnots));

    // The file is saved under a temporary name beside the target: a longer
    // name in the same folder, so only its length needs checking again.
    LibraryFileName(options.output);
    PendingOutput out(options.output);
    if (out.TempPath().size() > kLibraryNameLimit)
        FailFile(options.output, "the full path is too long for the camera library");

    CameraScope camera;
    CheckCamera(quorFlyCam_StartRecording(), "to start a recording");
    for (const KnotRecord& knot : parsed.knots)
        CheckCamera(quorFlyCam_AddKnot(&knot.position, &knot.direction), "a knot (out of memory)");
    if (quorFlyCam_StopRecording(options.open ? 0 : 1) != S_OK)
        Fail("the camera library could not finish the recording (out of memory)");
    const float length = quorFlyCam_GetLength();
    if (quorFlyCam_SavePath(out.TempPath().c_str()) != S_OK)
        FailFile(options.output, "cannot write the path file");
    out.Commit();

    fmt::print("{}: {} knots recorded ({} curve), {} stored with the closing copy, "
               "length {:.6g}{}\n",
               options.output, parsed.knots.size(), options.open ? "open" : "closed",
               parsed.knots.size() + 1, length,
               droppedClosingCopy ? "; the input's last row repeated its first and was taken "
                                    "as the closing copy"
                                  : "");
}
