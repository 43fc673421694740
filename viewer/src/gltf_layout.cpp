/*
 * Flattens a parsed glTF model into lists of textures, materials, primitives and draw items, one
 * item per primitive and node that places it. LayOutScene picks the root nodes, then has a
 * LayoutBuilder lay out the materials before it walks the nodes, since primitives look their
 * material up. A part that cannot be drawn becomes a warning and is left out; the layout as a
 * whole fails only when GltfNodeParents does or a scene's node list is not made of distinct roots.
 * FinishSceneLayout reads the primitives' local boxes and drawable flags, so it must wait until
 * those are settled, and SceneBounds reads the item boxes it sets.
 */
#include "gltf_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace {

// These glTF mode numbers equal GL_TRIANGLES, GL_TRIANGLE_STRIP and GL_TRIANGLE_FAN, so a mode
// needs no translation for a draw call.
const int kTriangles = 4;
const int kTriangleStrip = 5;
const int kTriangleFan = 6;

// Labels a model part for messages, as in: mesh 3 "Tree". A name over 60 bytes is cut to its first
// 57 plus three dots, which makes 60 again, so that a file's long names cannot swamp a message.
std::string Named(const std::string& what, int index, const std::string& name)
{
    std::string text = what + " " + std::to_string(index);
    if (!name.empty())
        text += " \"" + (name.size() > 60 ? name.substr(0, 57) + "..." : name) + "\"";
    return text;
}

// The mesh index is used unchecked and must be valid.
std::string PrimitiveName(const tinygltf::Model& model, int mesh, int primitive)
{
    return Named("mesh", mesh, model.meshes[static_cast<std::size_t>(mesh)].name) + " primitive " +
           std::to_string(primitive);
}

// GL scales normalized unsigned integers to the range 0 to 1, so a byte of 255 reads as 1.0 and
// the data can stand in for floats.
bool IsNormalizedUnsigned(const SceneAttribute& a)
{
    return a.normalized && (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                            a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
}

// The attribute of accessor `index` as GL reads it, if it has one of the
// `types` and its components are floats (or, with `normalizedToo`,
// normalized unsigned bytes or shorts). False with the reason otherwise.
bool ReadableAttribute(const tinygltf::Model& model, int index, std::initializer_list<int> types,
                       bool normalizedToo, const char* expected, SceneAttribute& out,
                       std::string& error)
{
    AccessorSpan span;
    if (!AccessorData(model, index, &span, &error))
        return false;
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    SceneAttribute attribute;
    attribute.accessor = index;
    attribute.bufferView = a.bufferView;
    // In glTF an accessor's byteOffset counts from the start of its buffer view, not of the
    // buffer.
    attribute.offset = a.byteOffset;
    attribute.stride = span.stride;
    attribute.components = span.components;
    attribute.componentType = span.componentType;
    attribute.normalized = span.normalized;
    attribute.count = span.count;
    const bool typeOk = std::find(types.begin(), types.end(), a.type) != types.end();
    const bool componentsOk = attribute.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                              (normalizedToo && IsNormalizedUnsigned(attribute));
    if (!typeOk || !componentsOk) {
        error = "accessor " + std::to_string(index) + " is not " + expected;
        return false;
    }
    // Written only on success, so after a failure the caller's attribute keeps its defaults, which
    // Primitive relies on to see that texture coordinates are absent.
    out = attribute;
    return true;
}

// Accepts a scalar accessor of unsigned integers without gaps: shorts must be 2 bytes apart, and
// shorts spaced 4 bytes apart are refused. As with ReadableAttribute, out is left alone on
// failure.
bool ReadableIndices(const tinygltf::Model& model, int index, SceneAttribute& out,
                     std::string& error)
{
    AccessorSpan span;
    if (!AccessorData(model, index, &span, &error))
        return false;
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    const bool typeOk = a.type == TINYGLTF_TYPE_SCALAR &&
                        (span.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                         span.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                         span.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
    // GL reads indices from a tight array of them.
    if (!typeOk || span.stride != span.componentBytes) {
        error = "accessor " + std::to_string(index) +
                " is not a tight array of unsigned bytes, shorts or ints";
        return false;
    }
    out.accessor = index;
    out.bufferView = a.bufferView;
    out.offset = a.byteOffset;
    out.stride = span.stride;
    out.components = 1;
    out.componentType = span.componentType;
    out.count = span.count;
    return true;
}

// Separate triangles take three elements each and a remainder is dropped, so 10 elements make 3
// faces. In a strip or fan each element after the second adds a face, so 10 make 8; the guard
// keeps the unsigned subtraction from wrapping below 2.
unsigned long FacesOf(int mode, std::size_t elements)
{
    if (mode == kTriangles)
        return static_cast<unsigned long>(elements / 3);
    return elements >= 3 ? static_cast<unsigned long>(elements - 2) : 0ul;
}

// Takes an accessor's min and max as a box only if both hold three finite numbers in order.
// Otherwise box is untouched and the false result ends up in boundsKnown.
bool FiniteBox(const std::vector<double>& lo, const std::vector<double>& hi, Bounds& box)
{
    if (lo.size() != 3 || hi.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(lo[static_cast<std::size_t>(i)]) ||
            !std::isfinite(hi[static_cast<std::size_t>(i)]) ||
            lo[static_cast<std::size_t>(i)] > hi[static_cast<std::size_t>(i)])
            return false;
    box.min =
        qxVec3{static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2])};
    box.max =
        qxVec3{static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])};
    return true;
}

// State of one layout run: what has been resolved for each texture and mesh, so that it is done
// and warned about once, and which general warnings were given. It refers to the model and layout,
// so both must outlive it. Materials must run once, before Node, because Primitive takes the last
// material as the default.
class LayoutBuilder {
  public:
    LayoutBuilder(const tinygltf::Model& model, SceneLayout& layout)
        : model_(model), layout_(layout), textureOf_(model.textures.size(), -2),
          primitivesOf_(model.meshes.size())
    {
    }

    void Materials();
    void Node(int node, const GltfMatrix& parent);

  private:
    int Texture(int index, const std::string& user);
    const std::vector<long>& Primitives(int mesh);
    bool Primitive(int mesh, int index, ScenePrimitive& out);
    void Warn(const std::string& text)
    {
        layout_.warnings.push_back(text);
    }

    const tinygltf::Model& model_;
    SceneLayout& layout_;
    std::vector<int> textureOf_; // -2 not looked at yet, -1 not drawn
    std::map<std::tuple<int, int, int, int, int>, int> sameTexture_; // image and sampler
    std::vector<std::vector<long>> primitivesOf_; // per mesh, once looked at: -1 not drawn
    // Needed beside primitivesOf_, whose list is empty both for a mesh not yet looked at and for
    // one without primitives. The initializer reads model_, which must therefore stay declared
    // above it.
    std::vector<bool> meshDone_ = std::vector<bool>(model_.meshes.size(), false);
    bool warnedSkin_ = false;
    bool warnedMorph_ = false;
};

// Gives the index in layout_.textures, or -1 to draw without the texture. A missing image is
// remembered too, so ten materials sharing that texture cause one warning; an index outside the
// model has no slot to remember it in and warns for each material.
int LayoutBuilder::Texture(int index, const std::string& user)
{
    if (index < 0 || static_cast<std::size_t>(index) >= model_.textures.size()) {
        Warn(user + " names texture " + std::to_string(index) +
             ", which does not exist; drawn without it");
        return -1;
    }
    // A reference into the cache, so assigning known on the paths below is what records the
    // answer.
    int& known = textureOf_[static_cast<std::size_t>(index)];
    if (known != -2)
        return known;
    const tinygltf::Texture& t = model_.textures[static_cast<std::size_t>(index)];
    if (t.source < 0 || static_cast<std::size_t>(t.source) >= model_.images.size()) {
        Warn(Named("texture", index, t.name) +
             " has no PNG or JPEG image (an extension's image is not read); drawn without it");
        known = -1;
        return known;
    }
    SceneTexture texture;
    texture.image = t.source;
    if (t.sampler >= 0 && static_cast<std::size_t>(t.sampler) < model_.samplers.size()) {
        const tinygltf::Sampler& s = model_.samplers[static_cast<std::size_t>(t.sampler)];
        auto known_or = [](int value, std::initializer_list<int> allowed, int fallback) {
            return std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? value
                                                                                     : fallback;
        };
        // A value not in the list, such as the -1 tinygltf uses for an unset filter, keeps the
        // SceneTexture default.
        texture.magFilter = known_or(s.magFilter, {0x2600, 0x2601}, texture.magFilter);
        texture.minFilter = known_or(s.minFilter, {0x2600, 0x2601, 0x2700, 0x2701, 0x2702, 0x2703},
                                     texture.minFilter);
        texture.wrapS = known_or(s.wrapS, {0x812F, 0x8370, 0x2901}, texture.wrapS);
        texture.wrapT = known_or(s.wrapT, {0x812F, 0x8370, 0x2901}, texture.wrapT);
    }
    // Textures of one image sampled alike are one texture, uploaded once.
    const auto key = std::make_tuple(texture.image, texture.magFilter, texture.minFilter,
                                     texture.wrapS, texture.wrapT);
    // For a key already present emplace changes nothing and returns the old entry; for a new one
    // the size before push_back is the index the texture is about to get. If textures 0 and 3 have
    // the same image and settings, both resolve to the entry made for whichever is met first.
    const auto [same, added] = sameTexture_.emplace(key, static_cast<int>(layout_.textures.size()));
    if (added)
        layout_.textures.push_back(texture);
    known = same->second;
    return known;
}

// Keeps the model's order, so a glTF material index is also an index into layout_.materials. The
// default goes behind them: in a model with 3 materials it is number 3, and in one with none it is
// number 0.
void LayoutBuilder::Materials()
{
    for (std::size_t m = 0; m < model_.materials.size(); ++m) {
        const tinygltf::Material& source = model_.materials[m];
        const std::string name = Named("material", static_cast<int>(m), source.name);
        SceneMaterial material;
        const std::vector<double>& factor = source.pbrMetallicRoughness.baseColorFactor;
        // A factor that does not have four components leaves the default colour. The finite test
        // comes before the clamp because std::clamp lets NaN through.
        if (factor.size() == 4)
            for (std::size_t i = 0; i < 4; ++i)
                material.baseColor[i] = std::isfinite(factor[i])
                                            ? static_cast<float>(std::clamp(factor[i], 0.0, 1.0))
                                            : 1.0f;
        const tinygltf::TextureInfo& info = source.pbrMetallicRoughness.baseColorTexture;
        if (info.index >= 0) {
            material.texture = Texture(info.index, name);
            // A negative set number would make Primitive look for a key such as TEXCOORD_-1.
            material.texCoord = std::max(info.texCoord, 0);
        }
        // OPAQUE and unknown modes both keep the SceneMaterial default.
        if (source.alphaMode == "MASK")
            material.alpha = AlphaMode::Mask;
        else if (source.alphaMode == "BLEND")
            material.alpha = AlphaMode::Blend;
        material.alphaCutoff = static_cast<float>(source.alphaCutoff);
        material.doubleSided = source.doubleSided;
        layout_.materials.push_back(material);
    }
    layout_.materials.push_back(SceneMaterial{}); // the default
}

// Returns false, after a warning, when the primitive cannot be drawn at all: its mode, positions,
// indices or counts are unusable. Trouble with normals, colours, texture coordinates or the
// material costs only that part. out is written at the very end, so a refused primitive never
// leaves it half filled.
bool LayoutBuilder::Primitive(int mesh, int index, ScenePrimitive& out)
{
    const tinygltf::Primitive& p =
        model_.meshes[static_cast<std::size_t>(mesh)].primitives[static_cast<std::size_t>(index)];
    const std::string name = PrimitiveName(model_, mesh, index);
    std::string reason;
    auto notDrawn = [&](const std::string& why) {
        Warn(name + " is not drawn: " + why);
        return false;
    };
    if (p.mode != kTriangles && p.mode != kTriangleStrip && p.mode != kTriangleFan)
        return notDrawn(p.mode >= 0 && p.mode <= 3
                            ? "it is made of points or lines"
                            : "its mode " + std::to_string(p.mode) + " is not a glTF mode");
    ScenePrimitive prim;
    prim.mesh = mesh;
    prim.index = index;
    prim.mode = p.mode;
    const auto attribute = [&p](const std::string& key) {
        const auto it = p.attributes.find(key);
        return it == p.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION");
    if (position < 0)
        return notDrawn("it has no POSITION");
    if (!ReadableAttribute(model_, position, {TINYGLTF_TYPE_VEC3}, false, "three floats",
                           prim.position, reason))
        return notDrawn("POSITION: " + reason);
    prim.vertexCount = prim.position.count;
    if (prim.vertexCount == 0)
        return notDrawn("it has no vertices");
    if (p.indices >= 0 && !ReadableIndices(model_, p.indices, prim.indices, reason))
        return notDrawn("indices: " + reason);
    // Without indices the vertices are drawn in order, so they are the elements.
    prim.elementCount = p.indices >= 0 ? prim.indices.count : prim.vertexCount;
    // GL draw calls take their counts as signed ints, so larger ones could not be passed on.
    if (prim.vertexCount > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        prim.elementCount > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return notDrawn("it has more than 2^31 vertices or indices");
    prim.faces = FacesOf(prim.mode, prim.elementCount);
    // glTF asks for min and max on positions, but a file may lack them or hold nonsense.
    // boundsKnown is then false, and MeasurePositions can get the box from the data.
    const tinygltf::Accessor& pa = model_.accessors[static_cast<std::size_t>(position)];
    prim.boundsKnown = FiniteBox(pa.minValues, pa.maxValues, prim.local);

    // The attributes the primitive is drawn without when they cannot be read.
    const auto optional = [&](const std::string& key, std::initializer_list<int> types,
                              bool normalizedToo, const char* expected, SceneAttribute& into) {
        const int accessor = attribute(key);
        if (accessor < 0)
            return;
        SceneAttribute a;
        if (!ReadableAttribute(model_, accessor, types, normalizedToo, expected, a, reason)) {
            Warn(name + ": " + key + " is not read: " + reason);
            return;
        }
        // GL fetches one element of every attribute per vertex, so a shorter array would be read
        // past its end. A longer one is refused too, as glTF wants the counts equal.
        if (a.count != prim.vertexCount) {
            Warn(name + ": " + key + " is not read: it has " + std::to_string(a.count) +
                 " elements for " + std::to_string(prim.vertexCount) + " vertices");
            return;
        }
        into = a;
    };
    optional("NORMAL", {TINYGLTF_TYPE_VEC3}, false, "three floats", prim.normal);
    optional("COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, true,
             "three or four floats or normalized unsigned bytes or shorts", prim.color);

    // The default is the last entry and the model's own materials lie before it. A primitive
    // naming exactly this number therefore names no material of the model and gets the warning,
    // although the entry exists.
    const std::size_t defaultMaterial = layout_.materials.size() - 1;
    prim.material = static_cast<int>(defaultMaterial);
    if (p.material >= 0 && static_cast<std::size_t>(p.material) < defaultMaterial)
        prim.material = p.material;
    else if (p.material >= 0)
        Warn(name + " names material " + std::to_string(p.material) +
             ", which does not exist; drawn with the default");
    const SceneMaterial& material = layout_.materials[static_cast<std::size_t>(prim.material)];
    if (material.texture >= 0) {
        const std::string key = "TEXCOORD_" + std::to_string(material.texCoord);
        optional(key, {TINYGLTF_TYPE_VEC2}, true,
                 "two floats or normalized unsigned bytes or shorts", prim.texcoord);
        // Warns only if the attribute is absent; one that is there but unreadable has already been
        // reported by optional.
        if (prim.texcoord.accessor < 0 && attribute(key) < 0)
            Warn(name + " has no " + key + " for its material's texture; drawn without it");
    }
    if (!p.targets.empty() && !warnedMorph_) {
        warnedMorph_ = true;
        Warn("morph targets are not applied: meshes are drawn without them (first: " + name + ")");
    }
    out = prim;
    return true;
}

// Lays a mesh out the first time a node places it and gives later nodes the same indices, so its
// data and its warnings appear once. The list has one entry per primitive of the mesh, in order.
const std::vector<long>& LayoutBuilder::Primitives(int mesh)
{
    // Stays valid during the loop because primitivesOf_ gets its full size in the constructor and
    // is not resized afterwards.
    std::vector<long>& known = primitivesOf_[static_cast<std::size_t>(mesh)];
    if (meshDone_[static_cast<std::size_t>(mesh)])
        return known;
    meshDone_[static_cast<std::size_t>(mesh)] = true;
    const tinygltf::Mesh& m = model_.meshes[static_cast<std::size_t>(mesh)];
    for (std::size_t i = 0; i < m.primitives.size(); ++i) {
        ScenePrimitive prim;
        if (Primitive(mesh, static_cast<int>(i), prim)) {
            known.push_back(static_cast<long>(layout_.primitives.size()));
            layout_.primitives.push_back(prim);
        } else {
            known.push_back(-1);
        }
    }
    return known;
}

// Determinant of the upper-left 3x3 of a column-major matrix, where m[4] is row 0 of column 1; the
// translation plays no part. A negative value means the transform mirrors, and zero that it
// flattens.
double Determinant3(const GltfMatrix& m)
{
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// The inverse transpose of the 3x3 of a column-major 4x4, column-major;
// false when it has no inverse.
bool NormalMatrix(const GltfMatrix& m, float out[9])
{
    const double det = Determinant3(m);
    // Besides zero this turns away NaN and infinity, which the division below would spread into
    // the whole matrix.
    if (!(std::abs(det) > 0.0) || !std::isfinite(det))
        return false;
    // a(r, c) of the 3x3; the inverse transpose is the cofactor matrix / det.
    auto a = [&m](int r, int c) { return m[static_cast<std::size_t>(c * 4 + r)]; };
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            // Taking the other rows and columns cyclically builds the cofactor's sign in. For r =
            // 0, c = 1 they are rows 1, 2 and columns 2, 0, which gives a(1,2) * a(2,0) - a(1,0) *
            // a(2,2), the minor already negated.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            const double cofactor = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
            // A scale of (2, 1, 1) has det 2 and gives the diagonal 0.5, 1, 1: normals keep the
            // right direction but not their length.
            out[c * 3 + r] = static_cast<float>(cofactor / det);
        }
    return true;
}

// Multiplies each node's matrix onto its parent's on the way down and appends an item for every
// drawable primitive of a node's mesh. Node indices are used unchecked and visited nodes are not
// marked, so the nodes must form a proper tree; a cycle would never end.
void LayoutBuilder::Node(int root, const GltfMatrix& rootParent)
{
    // Depth first with a stack of its own, so that a deep tree cannot
    // overflow the call stack.
    std::vector<std::pair<int, GltfMatrix>> stack{{root, rootParent}};
    while (!stack.empty()) {
        // Copied out before the pop, since a reference to the top entry would dangle after it.
        const auto [index, parent] = stack.back();
        stack.pop_back();
        const tinygltf::Node& node = model_.nodes[static_cast<std::size_t>(index)];
        const GltfMatrix world = GltfMultiply(parent, GltfNodeMatrix(node));
        // Pushed in reverse so that the first child is popped first: children 4, 5, 6 go on as 6,
        // 5, 4 and are visited in the file's order.
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            stack.emplace_back(*child, world);
        if (node.mesh < 0)
            continue;
        if (static_cast<std::size_t>(node.mesh) >= model_.meshes.size()) {
            Warn(Named("node", index, node.name) + " names mesh " + std::to_string(node.mesh) +
                 ", which does not exist");
            continue;
        }
        // Counts nodes that name an existing mesh, even if nothing of it is drawn in the end.
        ++layout_.meshNodes;
        if (node.skin >= 0 && !warnedSkin_) {
            warnedSkin_ = true;
            Warn("skins are not applied: skinned meshes are drawn at rest (first: " +
                 Named("node", index, node.name) + ")");
        }
        SceneDrawItem item;
        item.node = index;
        // The determinant is that of world, before the z mirror below, which flips its sign;
        // passing the mirrored matrix here would hand FrontFaceFor the opposite case.
        item.winding = FrontFaceFor(Determinant3(world));
        // z mirrored after the node's transform: negate row 2.
        GltfMatrix mirrored = world;
        // Row 2 lies at 2, 6, 10 and 14, so the translation is mirrored with the axes and a point
        // at z = 5 lands at z = -5. This takes glTF's right-handed space to the left-handed one of
        // the camera library.
        for (int c = 0; c < 4; ++c)
            mirrored[static_cast<std::size_t>(c * 4 + 2)] =
                -mirrored[static_cast<std::size_t>(c * 4 + 2)];
        if (!NormalMatrix(mirrored, item.normal))
            continue; // a node scaled to nothing draws nothing
        // Narrowed to float only here, so that rounding does not build up along a deep chain of
        // nodes.
        for (std::size_t i = 0; i < 16; ++i)
            item.model.m[i] = static_cast<float>(mirrored[i]);
        // Node, winding and matrices are the same for the whole mesh, so one item is reused and
        // only its primitive changes between copies. Its bounds are filled in by
        // FinishSceneLayout.
        for (long prim : Primitives(node.mesh)) {
            if (prim < 0)
                continue;
            item.primitive = static_cast<std::size_t>(prim);
            layout_.items.push_back(item);
        }
    }
}

template <typename T> T LittleEndianAt(const unsigned char* at)
{
    // Copied byte by byte because the data need not be aligned for T.
    T v;
    std::memcpy(&v, at, sizeof v); // glTF data is little-endian, as are the targets we build for
    return v;
}

} // namespace

// Draws from the default scene, else scene 0, else from every node without a parent. The layout is
// reset first, so after a false return it is incomplete and holds nothing of an earlier scene.
bool LayOutScene(const tinygltf::Model& model, SceneLayout& layout, std::string& error)
{
    layout = SceneLayout{};
    std::vector<int> parents;
    if (!GltfNodeParents(model, &parents, &error))
        return false;
    std::vector<int> roots;
    int scene = model.defaultScene;
    if (scene >= 0 && static_cast<std::size_t>(scene) >= model.scenes.size()) {
        layout.warnings.push_back("the default scene " + std::to_string(scene) +
                                  " does not exist; scene 0 is drawn");
        scene = -1;
    }
    // The default scene is optional in glTF. With no scenes at all the number stays -1, which
    // selects the parentless nodes further down.
    if (scene < 0 && !model.scenes.empty())
        scene = 0;
    layout.scene = scene;
    if (scene >= 0) {
        // A scene's nodes are roots, each listed once: drawn from another
        // place in the tree too, a node would be drawn again for each.
        std::vector<bool> listed(model.nodes.size(), false);
        const std::string name = "scene " + std::to_string(scene);
        for (int node : model.scenes[static_cast<std::size_t>(scene)].nodes) {
            if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size()) {
                layout.warnings.push_back(name + " names node " + std::to_string(node) +
                                          ", which does not exist");
                continue;
            }
            const std::size_t n = static_cast<std::size_t>(node);
            if (listed[n]) {
                error = name + " lists node " + std::to_string(node) +
                        " more than once; a scene's nodes must be distinct roots";
                return false;
            }
            if (parents[n] != -1) {
                error = name + " lists node " + std::to_string(node) + ", a child of node " +
                        std::to_string(parents[n]) + "; a scene's nodes must be roots";
                return false;
            }
            listed[n] = true;
            roots.push_back(node);
        }
    } else {
        for (std::size_t n = 0; n < parents.size(); ++n)
            if (parents[n] < 0)
                roots.push_back(static_cast<int>(n));
    }
    LayoutBuilder builder(model, layout);
    builder.Materials();
    for (int root : roots)
        builder.Node(root, GltfIdentity());
    return true;
}

// Reads the box of a primitive's positions from the data itself. A vertex with any non-finite
// coordinate is skipped whole, and an accessor that cannot be read gives default Bounds. Each
// element must be three floats, which ReadableAttribute has made sure of for a laid-out primitive.
Bounds MeasurePositions(const tinygltf::Model& model, const ScenePrimitive& primitive)
{
    AccessorSpan span;
    std::string error;
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    if (AccessorData(model, primitive.position.accessor, &span, &error))
        for (std::size_t i = 0; i < span.count; ++i) {
            const unsigned char* at = span.data + i * span.stride;
            float v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = LittleEndianAt<float>(at + 4 * k);
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
                continue;
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        }
    // The limits start inverted and all three axes are updated together, so x alone tells whether
    // any vertex was taken.
    if (!(lo[0] <= hi[0]))
        return Bounds{};
    return Bounds{qxVec3{lo[0], lo[1], lo[2]}, qxVec3{hi[0], hi[1], hi[2]}};
}

// Finds the largest index and compares it with the vertex count: of 100 vertices, index 99 passes
// and 100 fails. An index past the end would make GL fetch beyond the vertex data. A primitive
// without indices passes, and so does an empty index list, as a laid-out primitive has at least
// one vertex.
bool CheckIndices(const tinygltf::Model& model, const ScenePrimitive& primitive, std::string& error)
{
    if (primitive.indices.accessor < 0)
        return true;
    AccessorSpan span;
    if (!AccessorData(model, primitive.indices.accessor, &span, &error))
        return false;
    const std::uint64_t limit = primitive.vertexCount;
    std::uint64_t largest = 0;
    switch (span.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        for (std::size_t i = 0; i < span.count; ++i)
            largest = std::max<std::uint64_t>(largest, span.data[i]);
        break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        // Stepping by the component's size instead of span.stride works because ReadableIndices
        // admits only tight arrays.
        for (std::size_t i = 0; i < span.count; ++i)
            largest =
                std::max<std::uint64_t>(largest, LittleEndianAt<std::uint16_t>(span.data + 2 * i));
        break;
    // ReadableIndices lets three types through, so what remains here is unsigned int.
    default:
        for (std::size_t i = 0; i < span.count; ++i)
            largest =
                std::max<std::uint64_t>(largest, LittleEndianAt<std::uint32_t>(span.data + 4 * i));
        break;
    }
    if (largest < limit)
        return true;
    error = "accessor " + std::to_string(primitive.indices.accessor) + " holds the index " +
            std::to_string(largest) + ", past its " + std::to_string(limit) + " vertices";
    return false;
}

// Drops the items of primitives that are not drawable, gives the others their world boxes and puts
// them in drawing order. The primitives themselves stay where they are, so the indices held by
// items remain valid.
void FinishSceneLayout(SceneLayout& layout)
{
    std::vector<SceneDrawItem> kept;
    kept.reserve(layout.items.size());
    for (SceneDrawItem& item : layout.items) {
        const ScenePrimitive& p = layout.primitives[item.primitive];
        if (!p.drawable)
            continue;
        float lo[3] = {INFINITY, INFINITY, INFINITY};
        float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        // The bits of c choose max or min per axis: c = 5 is max x, min y, max z. All eight
        // corners are needed because a rotation can make any of them the outermost; the box found
        // holds the mesh but may be looser than its own.
        for (int c = 0; c < 8; ++c) {
            const float v[3] = {(c & 1) ? p.local.max.x : p.local.min.x,
                                (c & 2) ? p.local.max.y : p.local.min.y,
                                (c & 4) ? p.local.max.z : p.local.min.z};
            for (int r = 0; r < 3; ++r) {
                const float* m = item.model.m;
                const float w = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
                lo[r] = std::min(lo[r], w);
                hi[r] = std::max(hi[r], w);
            }
        }
        item.bounds = Bounds{qxVec3{lo[0], lo[1], lo[2]}, qxVec3{hi[0], hi[1], hi[2]}};
        kept.push_back(item);
    }
    auto blends = [&layout](const SceneDrawItem& item) {
        const ScenePrimitive& p = layout.primitives[item.primitive];
        return layout.materials[static_cast<std::size_t>(p.material)].alpha == AlphaMode::Blend;
    };
    // false sorts before true, so blended items come after all others and are drawn over them.
    // Within each group, items sharing a material and then a primitive are neighbours, which lets
    // a drawer change state less often, and the stable sort keeps placements of one primitive in
    // node order.
    std::stable_sort(kept.begin(), kept.end(), [&](const SceneDrawItem& a, const SceneDrawItem& b) {
        const int ma = layout.primitives[a.primitive].material;
        const int mb = layout.primitives[b.primitive].material;
        return std::make_tuple(blends(a), ma, a.primitive) <
               std::make_tuple(blends(b), mb, b.primitive);
    });
    layout.items = std::move(kept);
}

// Joins the item boxes, so FinishSceneLayout must have run. It starts from the first item instead
// of a default box so that only items shape the result: x from 100 to 200 and from 150 to 300 join
// to 100 to 300.
Bounds SceneBounds(const SceneLayout& layout)
{
    if (layout.items.empty())
        return Bounds{};
    Bounds box = layout.items.front().bounds;
    for (const SceneDrawItem& item : layout.items) {
        box.min =
            qxVec3{std::min(box.min.x, item.bounds.min.x), std::min(box.min.y, item.bounds.min.y),
                   std::min(box.min.z, item.bounds.min.z)};
        box.max =
            qxVec3{std::max(box.max.x, item.bounds.max.x), std::max(box.max.y, item.bounds.max.y),
                   std::max(box.max.z, item.bounds.max.z)};
    }
    return box;
}
