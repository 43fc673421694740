// How a glTF scene is drawn, worked out from the asset alone (no GL): the
// primitives that can be drawn and the accessors GL reads them from in
// place, one draw item per primitive of every node that holds a mesh (its
// model matrix in the viewer's world, winding and box), and the materials
// and textures the items use.
//
// Nothing here walks the vertices on the way: boxes come from the POSITION
// accessors' min and max, which glTF requires. The two things that do read
// every element, measuring the box of a POSITION accessor that lacks them
// and checking that indices stay below the vertex count, are separate
// calls, for the loader to run off the main thread.
//
// Frames: nodes' matrices are glTF's (right-handed, +y up); an item's model
// matrix is its node's world matrix with z mirrored after it, so that it
// takes the asset's coordinates into the viewer's world (world.h). Its
// normal matrix is the inverse transpose of that, and its winding comes
// from the node's own world matrix: clockwise when it mirrors.
//
// What is drawn: primitives of triangles, strips and fans, with POSITION
// (three floats), optional indices (unsigned byte, short or int), NORMAL
// (three floats; without it the fragment shader takes the face's normal),
// the TEXCOORD_n of the material's base colour texture and COLOR_0 (floats,
// or normalized unsigned bytes or shorts). Materials give the base colour
// factor and texture, the alpha mode (OPAQUE, MASK with its cutoff, BLEND)
// and double-sidedness. Everything else is a warning, once per asset part:
// points and lines, a primitive whose POSITION or indices cannot be read
// (sparse, compressed, out of bounds), an attribute that cannot be read
// (the primitive is drawn without it), a texture without an image, skins
// and morph targets (meshes are drawn at rest), a node's missing mesh.
#ifndef QXCAM_VIEWER_GLTF_LAYOUT_H
#define QXCAM_VIEWER_GLTF_LAYOUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "gl_convention.h"
#include "gltf_model.h"
#include "world.h"

enum class AlphaMode { Opaque, Mask, Blend };

struct SceneMaterial {
    float baseColor[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // linear, as glTF gives it
    int texture = -1;                              // into SceneLayout::textures; -1 for none
    int texCoord = 0;                              // the TEXCOORD_n the texture is read with
    AlphaMode alpha = AlphaMode::Opaque;
    float alphaCutoff = 0.5f; // for Mask
    bool doubleSided = false;
};

// A glTF texture: its image and how it is sampled (GL's enums, which glTF's
// sampler values are).
struct SceneTexture {
    int image = -1;         // the asset's image
    int magFilter = 0x2601; // GL_LINEAR
    int minFilter = 0x2703; // GL_LINEAR_MIPMAP_LINEAR
    int wrapS = 0x2901;     // GL_REPEAT
    int wrapT = 0x2901;
};

// One vertex attribute or the indices as GL reads them from the buffer
// view's bytes: element i at offset + i * stride into the view.
struct SceneAttribute {
    int accessor = -1; // -1: the primitive has none
    int bufferView = -1;
    std::size_t offset = 0;
    std::size_t stride = 0;
    int components = 0;
    int componentType = 0; // GL's type enum (glTF uses the same values)
    bool normalized = false;
    std::size_t count = 0;
};

struct ScenePrimitive {
    int mesh = -1;
    int index = -1; // within the mesh
    int mode = 4;   // GL_TRIANGLES, GL_TRIANGLE_STRIP (5) or GL_TRIANGLE_FAN (6)
    SceneAttribute position, normal, texcoord, color, indices;
    int material = 0;             // into SceneLayout::materials
    std::size_t vertexCount = 0;  // of POSITION
    std::size_t elementCount = 0; // what one draw takes: indices, else vertices
    unsigned long faces = 0;      // triangles in one draw
    Bounds local;                 // the box of POSITION in the mesh's own frame
    bool boundsKnown = false;     // false until measured when POSITION has no min and max
    bool drawable = true;         // false once its indices were found out of range
};

struct SceneDrawItem {
    std::size_t primitive = 0;
    int node = -1;
    GlMatrix model{};  // column-major, the asset's coordinates to the viewer's world
    float normal[9]{}; // column-major: the inverse transpose of model's 3x3
    Winding winding = Winding::CounterClockwise;
    Bounds bounds; // the primitive's box through model (set by FinishSceneLayout)
};

struct SceneLayout {
    std::vector<ScenePrimitive> primitives;
    std::vector<SceneDrawItem> items;     // in drawing order once finished
    std::vector<SceneMaterial> materials; // the asset's, then the default one
    std::vector<SceneTexture> textures;   // the asset's textures that have an image, those of
                                          // one image sampled alike once
    std::vector<std::string> warnings;
    int scene = -1;            // the scene drawn; -1 when the asset has none (all root nodes)
    std::size_t meshNodes = 0; // nodes of the scene holding a mesh
};

// Lays out the asset's default scene (scene 0 when none is named, every
// root node when there are no scenes). False with a one-line reason only
// for a node tree that is not a tree (GltfNodeParents) and for a scene that
// lists a node twice or lists one that is another's child (which would draw
// it again for each time); everything that is merely not drawn is a
// warning. The layout may have no item.
bool LayOutScene(const tinygltf::Model& model, SceneLayout& layout, std::string& error);

// Reads every POSITION of the primitive for its box (for an accessor
// without min and max). A primitive without a finite position gets an
// empty box at the origin.
Bounds MeasurePositions(const tinygltf::Model& model, const ScenePrimitive& primitive);

// Whether every index of an indexed primitive is below its vertex count;
// false with a one-line reason naming the first index that is not. True for
// a primitive without indices.
bool CheckIndices(const tinygltf::Model& model, const ScenePrimitive& primitive,
                  std::string& error);

// Once every box is known and every primitive checked: drops the items of
// primitives that are not drawable, gives each item its world box, and
// puts the items in drawing order (opaque and masked materials first,
// grouped by material and primitive, blended ones last).
void FinishSceneLayout(SceneLayout& layout);

// The union of the items' boxes; an empty box at the origin when there are
// none.
Bounds SceneBounds(const SceneLayout& layout);

#endif
