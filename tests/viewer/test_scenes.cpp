/*
 * Builds glTF models in memory, a small test scene and a height-field terrain, plus a ring of
 * camera knots around the test scene. Both scene makers fill one AssetBuilder, which appends raw
 * bytes to a single buffer and hands back the index of what it added. Work therefore runs upward:
 * bytes become a view, views get accessors, accessors form primitives, then come meshes and nodes,
 * and a root node puts them in the scene. The models use glTF's right-handed frame, while the
 * knots are given in the library's frame with z mirrored.
 */
#include "test_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image.h"
#include "png_file.h"

namespace {

// Vertices of the interleaved layouts: 32 bytes each.
struct LitVertex {
    // Positions() reads this member at offset 0, so it has to stay first. The normals and texture
    // coordinates are found with offsetof, at 12 and 24.
    float position[3];
    float normal[3];
    float uv[2];
};

// Grows one model whose parts refer to each other by index. An index stays good because parts are
// appended and never removed or reordered; whatever a part refers to must be added before it,
// since its index is not known earlier.
class AssetBuilder {
  public:
    AssetBuilder()
    {
        model_.asset.version = "2.0";
        model_.asset.generator = "qxcam viewer tests";
        // View() writes to buffers[0] and AddRoot() to scenes[0], so both entries must exist
        // before either is called.
        model_.buffers.emplace_back();
        model_.scenes.emplace_back();
        model_.defaultScene = 0;
    }

    // Copies `size` bytes into the shared buffer, so the caller's array may go out of scope
    // afterwards. A stride of 0 means tightly packed elements, and the image view also passes a
    // target of 0.
    int View(const void* data, std::size_t size, int stride, int target)
    {
        std::vector<unsigned char>& bytes = model_.buffers[0].data;
        // Rounds the end up to a multiple of 4, because glTF wants accessor data aligned to its
        // component size. After the sign's 6 byte-sized indices, (6 + 3) / 4 * 4 = 8, so two zero
        // bytes go in before the next view.
        bytes.resize((bytes.size() + 3) / 4 * 4, 0);
        tinygltf::BufferView view;
        view.buffer = 0;
        // Taken after the padding and before the insert; at any other point the view would start
        // at the wrong byte.
        view.byteOffset = bytes.size();
        view.byteLength = size;
        view.byteStride = static_cast<std::size_t>(stride);
        view.target = target;
        const unsigned char* from = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), from, from + size);
        model_.bufferViews.push_back(view);
        return static_cast<int>(model_.bufferViews.size() - 1);
    }

    // `offset` counts from the start of the view, not of the buffer, and `count` is in elements: 4
    // for four VEC3 positions, not 12. Empty min and max leave the bounds out, which glTF allows
    // except for POSITION.
    int Accessor(int view, std::size_t offset, int componentType, int type, std::size_t count,
                 std::vector<double> min = {}, std::vector<double> max = {},
                 bool normalized = false)
    {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.byteOffset = offset;
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        a.minValues = std::move(min);
        a.maxValues = std::move(max);
        a.normalized = normalized;
        model_.accessors.push_back(a);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    // The POSITION accessor of interleaved vertices, with their box.
    int Positions(int view, const std::vector<LitVertex>& vertices)
    {
        // The box starts inside out so that the first vertex sets both ends. With no vertices it
        // would stay inverted, so the list must not be empty.
        std::vector<double> lo(3, 1e300), hi(3, -1e300);
        for (const LitVertex& v : vertices)
            for (std::size_t k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], static_cast<double>(v.position[k]));
                hi[k] = std::max(hi[k], static_cast<double>(v.position[k]));
            }
        return Accessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, vertices.size(),
                        lo, hi);
    }

    // Embeds the PNG bytes in the buffer through a view instead of naming a file, so the image
    // travels inside the model. Each call adds its own image, sampler and texture.
    int Texture(const std::string& png)
    {
        tinygltf::Image image;
        image.mimeType = "image/png";
        image.bufferView = View(png.data(), png.size(), 0, 0);
        model_.images.push_back(image);
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        model_.samplers.push_back(sampler);
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model_.images.size() - 1);
        texture.sampler = static_cast<int>(model_.samplers.size() - 1);
        model_.textures.push_back(texture);
        return static_cast<int>(model_.textures.size() - 1);
    }

    // A texture of -1 is tinygltf's mark for none, leaving the plain base colour. With a texture,
    // glTF multiplies its colour by `rgba`.
    int Material(const std::string& name, std::vector<double> rgba, int texture = -1)
    {
        tinygltf::Material m;
        m.name = name;
        m.pbrMetallicRoughness.baseColorFactor = std::move(rgba);
        m.pbrMetallicRoughness.baseColorTexture.index = texture;
        model_.materials.push_back(m);
        return static_cast<int>(model_.materials.size() - 1);
    }

    int Mesh(const std::string& name, std::vector<tinygltf::Primitive> primitives)
    {
        tinygltf::Mesh mesh;
        mesh.name = name;
        mesh.primitives = std::move(primitives);
        model_.meshes.push_back(mesh);
        return static_cast<int>(model_.meshes.size() - 1);
    }

    // A mesh of -1 makes a node that just groups children. Empty vectors leave that part of the
    // transform out. glTF forbids a matrix next to translation or scale on one node, so pass one
    // form or the other.
    int Node(const std::string& name, int mesh, std::vector<double> translation = {},
             std::vector<double> scale = {}, std::vector<double> matrix = {})
    {
        tinygltf::Node node;
        node.name = name;
        node.mesh = mesh;
        node.translation = std::move(translation);
        node.scale = std::move(scale);
        node.matrix = std::move(matrix);
        model_.nodes.push_back(node);
        return static_cast<int>(model_.nodes.size() - 1);
    }

    // A child is reached through its parent, so it must not go to AddRoot() as well: glTF allows a
    // node one parent, and scene roots have none.
    void AddChild(int parent, int child)
    {
        model_.nodes[static_cast<std::size_t>(parent)].children.push_back(child);
    }

    void AddRoot(int node)
    {
        model_.scenes[0].nodes.push_back(node);
    }

    // This is a reference to the builder's own model, so `return b.model()` in the scene makers
    // copies it before the builder is destroyed.
    tinygltf::Model& model()
    {
        return model_;
    }

  private:
    tinygltf::Model model_;
};

// A negative `normal` or `uv` leaves that attribute out of the primitive, and `indices` of -1
// makes it draw its vertices in stored order.
tinygltf::Primitive MakePrimitive(int position, int normal, int uv, int indices, int material)
{
    tinygltf::Primitive p;
    p.attributes["POSITION"] = position;
    if (normal >= 0)
        p.attributes["NORMAL"] = normal;
    if (uv >= 0)
        p.attributes["TEXCOORD_0"] = uv;
    p.indices = indices;
    p.material = material;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    return p;
}

// Two axes across the face of outward normal n with u x v = n, so that the
// corners -u-v, +u-v, +u+v, -u+v run counter-clockwise seen from outside
// (glTF's front faces, right-handed).
void FaceAxes(int face, float u[3], float v[3])
{
    // Rows follow kFaceNormals. Reordering one table without the other would turn faces inside
    // out.
    static const float axes[6][2][3] = {
        {{0, 1, 0}, {0, 0, 1}}, // +x: y x z
        {{0, 0, 1}, {0, 1, 0}}, // -x: z x y
        {{0, 0, 1}, {1, 0, 0}}, // +y: z x x
        {{1, 0, 0}, {0, 0, 1}}, // -y: x x z
        {{1, 0, 0}, {0, 1, 0}}, // +z: x x y
        {{0, 1, 0}, {1, 0, 0}}, // -z: y x x
    };
    // The size is spelled out because `u` and `v` are pointers here, so sizeof u would give the
    // size of a pointer.
    std::memcpy(u, axes[face][0], sizeof(float) * 3);
    std::memcpy(v, axes[face][1], sizeof(float) * 3);
}

const float kFaceNormals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
// The row of {0, 0, 1} in kFaceNormals; it picks the sign's textured face and the markers' white
// one.
const int kFrontFace = 4; // +z

// A box of the given half sizes around the origin, four vertices a face
// (faces in kFaceNormals order); texture coordinates span each face with
// (0, 0) at its top left as seen from outside.
std::vector<LitVertex> BoxVertices(const float half[3])
{
    std::vector<LitVertex> vertices;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int f = 0; f < 6; ++f) {
        float u[3], v[3];
        FaceAxes(f, u, v);
        for (const auto& c : corners) {
            LitVertex vertex{};
            for (int k = 0; k < 3; ++k) {
                // For face 4 (+z) and corner (-1, -1) the sum is (0,0,1) - (1,0,0) - (0,1,0) =
                // (-1, -1, 1), which `half` then stretches per axis. The normal is left unscaled,
                // since stretching along the axes does not tilt a box's faces.
                vertex.position[k] = (kFaceNormals[f][k] + u[k] * c[0] + v[k] * c[1]) * half[k];
                vertex.normal[k] = kFaceNormals[f][k];
            }
            vertex.uv[0] = (c[0] + 1.0f) * 0.5f;
            // Flipped because glTF's v runs downward: on +z the upper left corner (-1, 1) gets (0,
            // 0) and the lower left (-1, -1) gets (0, 1).
            vertex.uv[1] = (1.0f - c[1]) * 0.5f;
            vertices.push_back(vertex);
        }
    }
    return vertices;
}

// Indices for a run of consecutive faces in BoxVertices() output. T must hold the last vertex
// number, 23 for a whole box, so one byte is enough.
template <typename T> std::vector<T> FaceIndices(int firstFace, int faces)
{
    std::vector<T> indices;
    for (int f = firstFace; f < firstFace + faces; ++f) {
        const int b = f * 4;
        // Two triangles share the diagonal b to b + 2 and keep the corners' counter-clockwise
        // order. Face 4 gives 16, 17, 18 and 16, 18, 19.
        for (int i : {b, b + 1, b + 2, b, b + 2, b + 3})
            indices.push_back(static_cast<T>(i));
    }
    return indices;
}

// A 64 x 64 checker of 4 x 4 cells, yellow at the top left, and magenta.
std::string CheckerPng()
{
    const int side = 64;
    Image image = MakeImage(side, side, 0, 0, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Cells are 16 pixels wide. Pixel (20, 40) lies in cell (1, 2), whose sum 3 is odd, so
            // it is magenta.
            const bool yellow = ((x / 16) + (y / 16)) % 2 == 0;
            unsigned char* p = PixelAt(image, x, y);
            p[0] = yellow ? 255 : 220;
            p[1] = yellow ? 220 : 0;
            p[2] = yellow ? 0 : 200;
        }
    std::string bytes, error;
    EncodePng(image, bytes, error);
    return bytes;
}

} // namespace

// Each block adds one object and varies how its data is laid out, so a loader meets several forms
// in one scene. The blocks share the builder and the checker texture.
tinygltf::Model MakeTestScene()
{
    using namespace test_scene;
    AssetBuilder b;
    const int checker = b.Texture(CheckerPng());

    // The ground: separate views of positions, normals and texture
    // coordinates, short indices.
    {
        const float h = kGroundHalf;
        const float positions[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
        const float normals[4][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
        // Coordinates beyond 1 repeat the image, as glTF samplers wrap by default: 12 repeats of 4
        // cells give 48 cells along each edge.
        const float uvs[4][2] = {{0, 0}, {0, 12}, {12, 12}, {12, 0}};
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        const int pos = b.Accessor(b.View(positions, sizeof positions, 0, 34962), 0,
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 4,
                                   {-h, 0, -h}, {h, 0, h});
        const int nor = b.Accessor(b.View(normals, sizeof normals, 0, 34962), 0,
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 4);
        const int uv = b.Accessor(b.View(uvs, sizeof uvs, 0, 34962), 0,
                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, 4);
        const int idx = b.Accessor(b.View(indices, sizeof indices, 0, 34963), 0,
                                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, 6);
        const int material = b.Material("ground", {0.45, 0.55, 0.40, 1.0}, checker);
        b.AddRoot(b.Node("ground", b.Mesh("ground", {MakePrimitive(pos, nor, uv, idx, material)})));
    }

    // The sign: one interleaved view, byte indices; its +z face is one
    // primitive, drawn without the normals, the other faces another.
    {
        const std::vector<LitVertex> vertices = BoxVertices(kSignHalf);
        const int view =
            b.View(vertices.data(), vertices.size() * sizeof(LitVertex), sizeof(LitVertex), 34962);
        const int pos = b.Positions(view, vertices);
        const int nor = b.Accessor(view, offsetof(LitVertex, normal), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                   TINYGLTF_TYPE_VEC3, vertices.size());
        const int uv = b.Accessor(view, offsetof(LitVertex, uv), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                  TINYGLTF_TYPE_VEC2, vertices.size());
        const std::vector<std::uint8_t> front = FaceIndices<std::uint8_t>(kFrontFace, 1);
        // FaceIndices() takes consecutive faces, so skipping the front face 4 needs two runs, 0 to
        // 3 and then 5, joined into 30 indices.
        std::vector<std::uint8_t> sides = FaceIndices<std::uint8_t>(0, 4);
        const std::vector<std::uint8_t> back = FaceIndices<std::uint8_t>(5, 1);
        sides.insert(sides.end(), back.begin(), back.end());
        const int frontIdx =
            b.Accessor(b.View(front.data(), front.size(), 0, 34963), 0,
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_SCALAR, front.size());
        const int sideIdx =
            b.Accessor(b.View(sides.data(), sides.size(), 0, 34963), 0,
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_SCALAR, sides.size());
        const int face = b.Material("sign face", {1, 1, 1, 1}, checker);
        const int red = b.Material("sign sides", {0.8, 0.05, 0.05, 1});
        const int mesh = b.Mesh("sign", {MakePrimitive(pos, -1, uv, frontIdx, face),
                                         MakePrimitive(pos, nor, uv, sideIdx, red)});
        // The vertices are centred on the origin; the node's translation puts the sign in place.
        b.AddRoot(b.Node("sign", mesh, {kSignCenter[0], kSignCenter[1], kSignCenter[2]}));
    }

    // The markers: unit cubes with COLOR_0 (white on +z), int indices; two
    // meshes on the same accessors, under a parent that scales them.
    {
        // Half sizes of 1, so the parent's scale alone sets the markers' half size to kMarkerHalf.
        const float unit[3] = {1, 1, 1};
        const std::vector<LitVertex> vertices = BoxVertices(unit);
        std::vector<float> colors;
        // One colour per vertex in BoxVertices() order, six faces of four corners, so the colours
        // line up with the positions read by the same index.
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c)
                for (float value : {f == kFrontFace ? 1.0f : 0.35f, f == kFrontFace ? 1.0f : 0.35f,
                                    f == kFrontFace ? 1.0f : 0.35f})
                    colors.push_back(value);
        const int view =
            b.View(vertices.data(), vertices.size() * sizeof(LitVertex), sizeof(LitVertex), 34962);
        const int pos = b.Positions(view, vertices);
        const int nor = b.Accessor(view, offsetof(LitVertex, normal), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                   TINYGLTF_TYPE_VEC3, vertices.size());
        const int col =
            b.Accessor(b.View(colors.data(), colors.size() * sizeof(float), 0, 34962), 0,
                       TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, vertices.size());
        const std::vector<std::uint32_t> all = FaceIndices<std::uint32_t>(0, 6);
        const int idx =
            b.Accessor(b.View(all.data(), all.size() * 4, 0, 34963), 0,
                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, all.size());
        auto cube = [&](int material) {
            tinygltf::Primitive p = MakePrimitive(pos, nor, -1, idx, material);
            p.attributes["COLOR_0"] = col;
            return p;
        };
        const int green = b.Mesh("green marker", {cube(b.Material("green", {0.1, 0.75, 0.15, 1}))});
        const int blue = b.Mesh("blue marker", {cube(b.Material("blue", {0.1, 0.2, 0.9, 1}))});
        const double s = kMarkerHalf;
        const int parent =
            b.Node("markers", -1, {0, kMarkerCenterGreen[1], kMarkerCenterGreen[2]}, {s, s, s});
        // The parent's scale also applies to its children's translations. Dividing by it here
        // cancels that, so the blue marker lands at x = kMarkerCenterBlue[0].
        const double x = kMarkerCenterBlue[0] / s;
        // glTF matrices are stored by column, so the translation (-x, 0, 0) sits in the last four
        // values. This child uses a matrix and the next one translation and scale, which covers
        // both forms.
        b.AddChild(parent, b.Node("green", green, {}, {},
                                  {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, 0, 0, 1}));
        // Mirroring x leaves the cube's shape alone but reverses its triangles' winding. glTF has
        // the front side follow the sign of the transform's determinant, so a renderer that
        // ignores it would cull the wrong faces.
        b.AddChild(parent, b.Node("blue", blue, {x, 0, 0}, {-1, 1, 1}));
        b.AddRoot(parent);
    }

    // The pyramid: no normals, no indices.
    {
        const float apex[3] = {30, 12, 30};
        const float base[4][3] = {{25, 0, 25}, {35, 0, 25}, {35, 0, 35}, {25, 0, 35}};
        std::vector<float> positions;
        auto corner = [&positions](const float* p) { positions.insert(positions.end(), p, p + 3); };
        // Each side counter-clockwise seen from outside: its two base
        // corners, then the apex.
        const int sides[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
        // Corners are repeated per triangle because there are no indices. Side {1, 0} has a cross
        // product of (0, 50, -120), pointing out through -z and up.
        for (const auto& s : sides) {
            corner(base[s[0]]);
            corner(base[s[1]]);
            corner(apex);
        }
        for (int i : {0, 1, 2, 0, 2, 3})
            corner(base[i]);
        // 18 is four side triangles plus two base triangles, three vertices each. The count and
        // the box are written by hand, so they must change with `apex` and `base`.
        const int pos = b.Accessor(b.View(positions.data(), positions.size() * 4, 0, 34962), 0,
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 18,
                                   {25, 0, 25}, {35, 12, 35});
        const int material = b.Material("sand", {0.7, 0.6, 0.4, 1});
        b.AddRoot(b.Node("pyramid", b.Mesh("pyramid", {MakePrimitive(pos, -1, -1, -1, material)})));
    }
    return b.model();
}

// Six knots 60 degrees apart on a circle of radius 40 at the sign's height, each looking level at
// the vertical axis through the origin. The first is (0, y, -40) looking along (0, 0, 1).
KnotList TestSceneKnots()
{
    const float pi = 3.14159265f;
    KnotList knots;
    const int count = 6;
    for (int k = 0; k < count; ++k) {
        // glTF's position on the ring, z mirrored into the library's frame.
        const float a = 2.0f * pi * static_cast<float>(k) / static_cast<float>(count);
        const qxVec3 p{40.0f * std::sin(a), test_scene::kSignCenter[1], -40.0f * std::cos(a)};
        const float length = std::sqrt(p.x * p.x + p.z * p.z);
        knots.push_back(KnotRecord{p, qxVec3{-p.x / length, 0.0f, -p.z / length}});
    }
    // Repeats the first knot as a seventh, so the path ends where it began.
    knots.push_back(knots.front());
    return knots;
}

// Makes tiles * tiles separate meshes and root nodes, each a grid of cells * cells squares one
// unit wide, centred together on the origin. They share one material.
tinygltf::Model MakeTerrainScene(int tiles, int cells)
{
    AssetBuilder b;
    const int checker = b.Texture(CheckerPng());
    const int material = b.Material("terrain", {0.55, 0.65, 0.45, 1}, checker);
    const int side = cells + 1;
    const float half = 0.5f * static_cast<float>(tiles * cells);
    // Depends on scene-wide x and z, not on the place within a tile, so neighbouring tiles get the
    // same heights and normals along a shared edge.
    auto height = [](float x, float z) {
        return 6.0f * std::sin(x / 17.0f) * std::cos(z / 23.0f) + 3.0f * std::sin((x + z) / 9.0f);
    };
    // One list serves each tile, since vertices are numbered from 0 within a tile. 32 bits are
    // needed for large grids: 1000 cells a side means 1001 * 1001 vertices, beyond 16 bits.
    std::vector<std::uint32_t> indices;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Rows are `side` vertices long, one more than the cells. With 2 cells a side, cell
            // (1, 1) has a = 4, c = 5, d = 7 and e = 8.
            const std::uint32_t a = static_cast<std::uint32_t>(j * side + i), c = a + 1,
                                d = a + static_cast<std::uint32_t>(side), e = d + 1;
            // Counter-clockwise seen from above in glTF's frame: the edges'
            // cross product (d - a) x (c - a) points up.
            for (std::uint32_t v : {a, d, c, c, d, e})
                indices.push_back(v);
        }
    for (int tz = 0; tz < tiles; ++tz)
        for (int tx = 0; tx < tiles; ++tx) {
            // With 2 tiles of 10 cells, half is 10 and the tiles start at -10 and 0, so the last
            // column of the first is the first column of the second.
            const float x0 = static_cast<float>(tx * cells) - half;
            const float z0 = static_cast<float>(tz * cells) - half;
            std::vector<LitVertex> vertices;
            vertices.reserve(static_cast<std::size_t>(side * side));
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i) {
                    const float x = x0 + static_cast<float>(i), z = z0 + static_cast<float>(j);
                    // The samples are one unit apart, so their difference is already the slope.
                    // The surface normal is (-dx, 1, -dz) divided by its length, which is at least
                    // 1 and cannot cause a division by zero.
                    const float dx = (height(x + 0.5f, z) - height(x - 0.5f, z));
                    const float dz = (height(x, z + 0.5f) - height(x, z - 0.5f));
                    const float n = std::sqrt(dx * dx + 1.0f + dz * dz);
                    // x and z are local to the tile, because the node's translation adds x0 and
                    // z0, but the height is final. Texture coordinates come from scene-wide x and
                    // z so the checker runs on across tiles, one repeat every 8 units.
                    LitVertex v{{static_cast<float>(i), height(x, z), static_cast<float>(j)},
                                {-dx / n, 1.0f / n, -dz / n},
                                {x / 8.0f, z / 8.0f}};
                    vertices.push_back(v);
                }
            const int view = b.View(vertices.data(), vertices.size() * sizeof(LitVertex),
                                    sizeof(LitVertex), 34962);
            const int pos = b.Positions(view, vertices);
            const int nor =
                b.Accessor(view, offsetof(LitVertex, normal), TINYGLTF_COMPONENT_TYPE_FLOAT,
                           TINYGLTF_TYPE_VEC3, vertices.size());
            const int uv = b.Accessor(view, offsetof(LitVertex, uv), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                      TINYGLTF_TYPE_VEC2, vertices.size());
            const int idx = b.Accessor(b.View(indices.data(), indices.size() * 4, 0, 34963), 0,
                                       TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                       indices.size());
            const std::string name = "tile " + std::to_string(tx) + "," + std::to_string(tz);
            const int mesh = b.Mesh(name, {MakePrimitive(pos, nor, uv, idx, material)});
            b.AddRoot(b.Node(name, mesh, {x0, 0, z0}));
        }
    return b.model();
}
