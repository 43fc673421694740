// glTF 2.0 assets as tinygltf's model: reading them from bytes, writing
// them, and the checked access to their data that every reader needs
// (accessors within their buffers, node transforms, the node tree).
//
// Reading is strict where a bad file would otherwise be read out of bounds
// and lenient where the asset only carries more than we use: unknown
// extensions and images that cannot be found are warnings, not errors.
#ifndef QXCAM_COMMON_GLTF_MODEL_H
#define QXCAM_COMMON_GLTF_MODEL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// tinygltf as every file of ours sees it (include it through this header
// only: its inline parts depend on these): it never decodes images, which
// readers get encoded, and reaches files only through our callbacks.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

struct GltfLoadOptions {
    // Folder that relative buffer and image URIs name files in (empty: the
    // working folder). Ignored when externalFiles is false.
    std::string baseDir;
    // Whether buffers outside the asset may be read. Without, an asset
    // whose buffer is a separate file is refused. With, a buffer file is
    // read only when GltfFileInFolder takes its URI, and only when it is no
    // larger than the largest byteLength the asset declares for a buffer
    // (a file of the wrong size is refused either way; this refuses it
    // before reading).
    bool externalFiles = true;
    // Whether an image given as a data URI keeps its encoded bytes
    // (Image::image, with as_is set). Images are never decoded here; one in
    // a buffer view stays there (GltfImageBytes reads it) and an external
    // one keeps only its uri.
    bool keepImages = false;
};

// The deepest nesting of JSON arrays and objects an asset may have; glTF's
// own structure takes 6 or so, and extras rarely many more.
const std::size_t kDeepestJson = 128;

// Reads a .glb container (told by its "glTF" magic) or .gltf JSON. Returns
// false and a one-line reason in *error for anything tinygltf refuses, for
// a container cut short (its header or a chunk longer than the bytes there
// are), for JSON nested deeper than kDeepestJson, and for a buffer file
// refused as GltfLoadOptions says. *warnings gets one line per extension the asset uses (none
// is read here; "required" says when the asset needs it) and per tinygltf
// warning.
bool LoadGltf(const std::string& bytes, const GltfLoadOptions& options, tinygltf::Model* model,
              std::string* error, std::vector<std::string>* warnings);

// A URI's percent-escapes decoded ("%20" to a space; "+" stays), as a file
// name in a .gltf is written.
std::string GltfDecodedUri(const std::string& uri);

// The file that `name`, a decoded URI of the asset, names in `baseDir`.
// The asset may name files in its own folder and below, nothing else:
// false with a one-line reason naming `what` ("buffer"; may be empty) and
// the name for one that is not a relative file name (a scheme such as file: or
// http:, an absolute path or drive, a NUL byte) and for one that, resolved
// with its ".." parts and symbolic links, lies outside the folder (so a
// link beside the asset that leads out of it is refused too). *file is the
// resolved path.
bool GltfFileInFolder(const std::string& baseDir, const std::string& name, const char* what,
                      std::string* file, std::string* error);

// The asset as .glb bytes (buffer 0 in the binary chunk) or as .gltf JSON
// (buffers embedded as base64 data URIs), with a closing newline.
std::string SaveGltf(const tinygltf::Model& model, bool binary);

// An accessor's elements where they lie in memory: element i starts at
// data + i * stride and holds `components` values of `componentType`.
struct AccessorSpan {
    const unsigned char* data = nullptr; // null when the accessor has no buffer view (all zero)
    std::size_t stride = 0;
    std::size_t count = 0;
    int components = 0;    // 1 for SCALAR, 2 to 4 for VEC2..VEC4, 4/9/16 for MAT2..MAT4
    int componentType = 0; // TINYGLTF_COMPONENT_TYPE_*
    std::size_t componentBytes = 0;
    bool normalized = false;
};

// Checks accessor `index` against the asset: its buffer view and buffer
// exist, the view lies inside the buffer's bytes, the stride is a multiple
// of the component size and at least one element, and the last element
// ends inside the view. Sparse accessors are refused. Returns false with a
// one-line reason naming the accessor.
bool AccessorData(const tinygltf::Model& model, int index, AccessorSpan* span, std::string* error);

// The accessor's values as floats, `components` per element (it must
// have that many). Float components are taken as they are; with
// `normalizedIntegers`, normalized byte and short components are mapped
// as glTF says (unsigned to [0, 1], signed to [-1, 1]). Any other type is
// refused, as is a value that is not finite.
bool ReadAccessorFloats(const tinygltf::Model& model, int index, int components,
                        bool normalizedIntegers, std::vector<float>* values, std::string* error);

// The encoded bytes of image `index` held in the asset: those of its data
// URI (kept with keepImages) or of its buffer view, checked to lie inside
// its buffer. False with a one-line reason naming the image otherwise,
// among them for an image that is a file of its own (Image::uri names it,
// relative to the asset and percent-encoded).
bool GltfImageBytes(const tinygltf::Model& model, int index, const unsigned char** data,
                    std::size_t* size, std::string* error);

// 4x4 matrices in glTF's order: column-major, column vectors (p' = M p).
using GltfMatrix = std::array<double, 16>;

GltfMatrix GltfIdentity();
GltfMatrix GltfMultiply(const GltfMatrix& a, const GltfMatrix& b); // a * b

// T * R * S from a translation, a rotation quaternion (x, y, z, w; used as
// given, so it should be of unit length) and a scale.
GltfMatrix GltfTrs(const std::array<double, 3>& t, const std::array<double, 4>& r,
                   const std::array<double, 3>& s);

// A node's rest translation, rotation and scale, each defaulting to none
// (as for a node given by a matrix).
struct GltfTrsParts {
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 4> rotation{0, 0, 0, 1};
    std::array<double, 3> scale{1, 1, 1};
};
GltfTrsParts GltfNodeTrs(const tinygltf::Node& node);

// A node's rest transform: its matrix if it has one, else T * R * S of its
// GltfNodeTrs.
GltfMatrix GltfNodeMatrix(const tinygltf::Node& node);

// The parent of every node (-1 for a root). Returns false with a reason if
// a child index is out of range, a node has two parents, or the children
// form a cycle. Linear in the nodes and their children, however deep the
// tree.
bool GltfNodeParents(const tinygltf::Model& model, std::vector<int>* parents, std::string* error);

#endif
