// qxcam import: records knots from a CSV or JSON file, or a glTF camera
// animation, through the camera library (StartRecording, AddKnot,
// StopRecording) and saves the path file with SavePath.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "commands/command.h"
#include "file_io.h"
#include "flight/camera.h"
#include "formats/gltf_camera.h"
#include "formats/output_format.h"
#include "knot_csv.h"
#include "knot_json.h"
#include "message_text.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

struct ImportOptions {
    std::string input;
    std::string output;
    bool open = false;
    std::string node;            // glTF: the node to read (empty: the first animated camera)
    std::optional<double> every; // glTF: a knot every so far along the path
    std::optional<int> knots;    // glTF: this many knots spread along the path
};

bool IsGltf(const std::string& ext)
{
    return ext == ".gltf" || ext == ".glb";
}

ParsedKnots ReadKnots(const ImportOptions& options)
{
    const std::string& input = options.input;
    const std::string ext = LowerExtension(input);
    if (ext != ".csv" && ext != ".json" && !IsGltf(ext))
        FailFile(input,
                 "unknown input format \"" + ext + "\"; give a .csv, .json, .gltf or .glb file");
    if (!IsGltf(ext) && (!options.node.empty() || options.every || options.knots))
        Fail("--node, --every and --knots read glTF animations; " + input + " is not one");
    const std::string text = ReadWholeFile(input, input);
    if (IsGltf(ext)) {
        GltfKnotOptions gltf;
        gltf.node = options.node;
        gltf.every = options.every;
        gltf.knots = options.knots;
        gltf.baseDir = fs::path(AbsolutePath(input)).parent_path().string();
        std::string origin;
        ParsedKnots parsed = ReadGltfKnots(text, input, gltf, &origin);
        fmt::print(options.output == "-" ? stderr : stdout, "{}: {}\n", input, origin);
        return parsed;
    }
    ParsedKnots parsed;
    std::string error;
    Check(ext == ".csv" ? ParseKnotCsv(text, input, &parsed, &error)
                        : ParseKnotJson(text, input, &parsed, &error),
          error);
    return parsed;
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

// A folder of the command's own in the system's temporary folder, removed
// with everything in it at the end: SavePath writes there, and the tool
// hands the bytes on to the output by the output rule, so that the library
// never writes the user's file itself.
class ScratchFolder {
  public:
    ScratchFolder()
    {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "qxcam-XXXXXX").string();
        if (ec || mkdtemp(pattern.data()) == nullptr)
            Fail(std::string("cannot make a temporary folder for the path file: ") +
                 (ec ? ec.message() : std::strerror(errno)));
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const
    {
        return path_;
    }

  private:
    std::string path_;
};

// The recorded camera's path file, as quorFlyCam_SavePath writes it.
std::string SavedPathFile()
{
    ScratchFolder scratch;
    const std::string file = LibraryFileName(scratch.Path() + "/path.quorFlyCam");
    errno = 0;
    if (quorFlyCam_SavePath(file.c_str()) != S_OK) {
        const int reason = errno;
        Fail(std::string("the camera library could not save the path file in ") + scratch.Path() +
             (reason != 0 ? std::string(": ") + std::strerror(reason) : ""));
    }
    return ReadWholeFile(file, file);
}

void RunImport(const ImportOptions& options)
{
    ParsedKnots parsed = ReadKnots(options);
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

    PendingOutput out(options.output, {options.input});
    CameraScope camera;
    CheckCamera(quorFlyCam_StartRecording(), "to start a recording");
    for (const KnotRecord& knot : parsed.knots)
        CheckCamera(quorFlyCam_AddKnot(&knot.position, &knot.direction), "a knot (out of memory)");
    if (quorFlyCam_StopRecording(options.open ? 0 : 1) != S_OK)
        Fail("the camera library could not finish the recording (out of memory)");
    const float length = quorFlyCam_GetLength();
    out.WriteAll(SavedPathFile());
    out.Commit();

    // The account of the recording, where it does not mix with the file.
    fmt::print(options.output == "-" ? stderr : stdout,
               "{}: {} recorded ({} curve), {} stored with the closing copy, length {:.6g}{}\n",
               options.output, Counted(parsed.knots.size(), "knot"),
               options.open ? "open" : "closed", parsed.knots.size() + 1, length,
               droppedClosingCopy ? "; the input's last knot repeated its first and was taken "
                                    "as the closing copy"
                                  : "");
}

Command AddImport(CLI::App& app)
{
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand(
        "import", "Record knots from CSV (header px,py,pz,dx,dy,dz), JSON or a glTF camera "
                  "animation into a path file");
    command
        ->add_option("IN", options->input, "knots, a .csv or .json file, or a .gltf or .glb asset")
        ->required();
    command->add_option("-o,--output", options->output, "path file to write (- for stdout)")
        ->required();
    command->add_flag("--open", options->open, "build an open curve (default: a closed loop)");
    command->add_option("--node", options->node,
                        "glTF: the node to read (default: the first animated camera)");
    CLI::Option* every = command->add_option_function<double>(
        "--every", [options](const double& distance) { options->every = distance; },
        "glTF: a knot every DIST along the path (default: one at each key time)");
    command
        ->add_option_function<int>(
            "--knots", [options](const int& n) { options->knots = n; },
            "glTF: N knots spread evenly along the path")
        ->excludes(every);
    return {command,
            [options] {
                RunImport(*options);
                return 0;
            },
            [options] { return options->input; }};
}

const CommandRegistration registration{20, AddImport};

} // namespace
