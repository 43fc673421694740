// glTF scene fuzzer: the input bytes are an asset (.glb when they start
// with "glTF", else .gltf JSON), read as qxcam-viewer lays out a scene,
// with no file outside the input: the node tree and the scene checked,
// every primitive's indices checked and its box measured where the asset
// gives none, and the header of every texture's image read; images of at
// most 64 x 64 pixels are decoded, with their mipmaps.
//
// Each reading either refuses with one line or gives a layout whose items
// name primitives that exist, and images whose pixels are the size their
// headers declare. Any other outcome, a crash, a sanitizer report or an
// input over the time limit is a finding.
//
// Seeds (corpus/qxcam_fuzz_gltf_scene/): small scenes of the viewer's
// tests, as .glb and .gltf, one with a texture.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gltf_layout.h"
#include "gltf_model.h"
#include "texture_image.h"

namespace {

const int kLargestDecoded = 64 * 64;

void CheckOneLine(const std::string& reason)
{
    if (reason.empty() || reason.find('\n') != std::string::npos)
        std::abort();
}

void ReadImages(const tinygltf::Model& model, const SceneLayout& layout)
{
    for (const SceneTexture& texture : layout.textures) {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        std::string error;
        if (!GltfImageBytes(model, texture.image, &data, &size, &error)) {
            CheckOneLine(error);
            continue;
        }
        int width = 0, height = 0;
        if (!TextureImageSize(data, size, width, height, error)) {
            CheckOneLine(error);
            continue;
        }
        if (width < 1 || height < 1 || width > kLargestTextureSide || height > kLargestTextureSide)
            std::abort();
        if (width * height > kLargestDecoded)
            continue;
        TextureImage image;
        if (!DecodeTextureImage(data, size, image, error)) {
            CheckOneLine(error);
            continue;
        }
        if (image.width != width || image.height != height ||
            image.rgba.size() != static_cast<std::size_t>(width * height * 4))
            std::abort();
        MipmapLevels(image);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GltfLoadOptions options;
    options.externalFiles = false;
    options.keepImages = true;
    tinygltf::Model model;
    std::string error;
    std::vector<std::string> warnings;
    if (!LoadGltf(bytes, options, &model, &error, &warnings)) {
        CheckOneLine(error);
        return 0;
    }
    SceneLayout layout;
    if (!LayOutScene(model, layout, error)) {
        CheckOneLine(error);
        return 0;
    }
    for (ScenePrimitive& primitive : layout.primitives) {
        std::string why;
        if (!CheckIndices(model, primitive, why)) {
            CheckOneLine(why);
            primitive.drawable = false;
        }
        if (!primitive.boundsKnown) {
            primitive.local = MeasurePositions(model, primitive);
            primitive.boundsKnown = true;
        }
    }
    ReadImages(model, layout);
    FinishSceneLayout(layout);
    for (const SceneDrawItem& item : layout.items)
        if (item.primitive >= layout.primitives.size() ||
            !layout.primitives[item.primitive].drawable)
            std::abort();
    return 0;
}
