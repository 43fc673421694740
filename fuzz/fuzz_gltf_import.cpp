// glTF import fuzzer: the input bytes are an asset (.glb when they start
// with "glTF", else .gltf JSON), read as `qxcam import` reads it, with no
// file outside the input: by default, with --knots 7 and with --every 10.
// The default reading lets the asset name buffer files in a folder that
// does not exist, so that their URIs are checked and resolved, and none
// is there to be read.
//
// Each reading either throws ToolError (a refusal) or gives knots, one line
// entry per knot, every value finite. Any other exception, a crash, a
// sanitizer report or an input over the time limit is a finding.
//
// Seeds (corpus/qxcam_fuzz_gltf_import/): assets that `qxcam gltf` wrote
// (with their marks) and the hand-made rig of the CLI tests, in both forms.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/gltf_camera.h"
#include "tool_error.h"

namespace {

void ReadAs(const std::string& bytes, const GltfKnotOptions& options)
{
    try {
        std::string origin;
        const ParsedKnots parsed = ReadGltfKnots(bytes, "input.gltf", options, &origin);
        if (parsed.lines.size() != parsed.knots.size() || origin.empty())
            std::abort();
        for (const KnotRecord& k : parsed.knots)
            for (float v : {k.position.x, k.position.y, k.position.z, k.direction.x, k.direction.y,
                            k.direction.z})
                if (!std::isfinite(v))
                    std::abort();
    } catch (const ToolError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GltfKnotOptions options;
    options.baseDir = "qxcam-fuzz-no-such-folder";
    ReadAs(bytes, options);
    options.externalFiles = false;
    options.knots = 7;
    ReadAs(bytes, options);
    options.knots.reset();
    options.every = 10.0;
    ReadAs(bytes, options);
    return 0;
}
