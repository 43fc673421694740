// How a glTF scene is laid out for drawing, from the asset alone: items,
// their matrices in the viewer's world, boxes, counts, and what is left out
// with a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gltf_layout.h"
#include "test_scenes.h"

namespace {

// ADD_FAILURE records a failure without leaving the function, so an unknown name fails the test
// but still yields mesh 0, a usable index for callers as long as the model has a mesh. ASSERT
// macros cannot be used here because they need a void return.
int MeshNamed(const tinygltf::Model& model, const std::string& name)
{
    for (std::size_t i = 0; i < model.meshes.size(); ++i)
        if (model.meshes[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << "no mesh " << name;
    return 0;
}

// The reference points into the model, so a test case can edit the primitive in place. It goes
// stale if the mesh or primitive vectors grow.
tinygltf::Primitive& PrimitiveOf(tinygltf::Model& model, const std::string& mesh, int index = 0)
{
    return model.meshes[static_cast<std::size_t>(MeshNamed(model, mesh))]
        .primitives[static_cast<std::size_t>(index)];
}

// Looks the accessor up through primitive 0's attribute map; at() throws if the attribute is
// absent. Accessors may be shared, so an edit made through the result reaches each primitive that
// names the same one.
tinygltf::Accessor& AttributeOf(tinygltf::Model& model, const std::string& mesh,
                                const std::string& attribute)
{
    return model
        .accessors[static_cast<std::size_t>(PrimitiveOf(model, mesh).attributes.at(attribute))];
}

// The items drawn from a mesh's primitive `index`.
std::vector<const SceneDrawItem*> ItemsOf(const tinygltf::Model& model, const SceneLayout& layout,
                                          const std::string& mesh, int index = 0)
{
    // The pointers refer to elements of layout.items, so they hold only while the caller keeps the
    // layout alive and leaves that vector alone.
    std::vector<const SceneDrawItem*> items;
    for (const SceneDrawItem& item : layout.items) {
        const ScenePrimitive& p = layout.primitives[item.primitive];
        if (p.mesh == MeshNamed(model, mesh) && p.index == index)
            items.push_back(&item);
    }
    return items;
}

// The matrix is column-major, with the translation in m[12] to m[14]. A w of 1 moves a point by
// it, and a w of 0 would leave a direction unmoved.
qxVec3 Transform(const float m[16], const qxVec3& v, float w)
{
    return qxVec3{m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * w,
                  m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * w,
                  m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * w};
}

// Also column-major: +x picks n[0] to n[2] and +z picks n[6] to n[8]. The result is not
// normalised, so its length carries any scale in the matrix.
qxVec3 NormalThrough(const float n[9], const qxVec3& v)
{
    return qxVec3{n[0] * v.x + n[3] * v.y + n[6] * v.z, n[1] * v.x + n[4] * v.y + n[7] * v.z,
                  n[2] * v.x + n[5] * v.y + n[8] * v.z};
}

void ExpectNear(const qxVec3& a, const qxVec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Runs both layout steps back to back, with no measuring or index checks in between; tests that
// need those call the steps themselves. EXPECT_TRUE is used because the function returns a value,
// so a failed layout is reported and still finished.
SceneLayout LaidOut(const tinygltf::Model& model)
{
    SceneLayout layout;
    std::string error;
    EXPECT_TRUE(LayOutScene(model, layout, error)) << error;
    FinishSceneLayout(layout);
    return layout;
}

} // namespace

TEST(SceneLayout, PlacesEveryNodeInTheWorldWithZMirrored)
{
    using namespace test_scene;
    const tinygltf::Model model = MakeTestScene();
    const SceneLayout layout = LaidOut(model);
    // front() is evaluated only when the expectation fails, which is when the list has an element.
    EXPECT_TRUE(layout.warnings.empty()) << layout.warnings.front();
    ASSERT_EQ(layout.items.size(), static_cast<std::size_t>(kDrawItems));
    EXPECT_EQ(layout.textures.size(), 1u);

    // The sign's box: its centre mirrored in z, its size kept.
    const auto sign = ItemsOf(model, layout, "sign");
    ASSERT_EQ(sign.size(), 1u);
    // Mirroring swaps the ends of the z range: from c - h to c + h becomes from -c - h to -c + h.
    // The new minimum therefore comes from the old maximum.
    ExpectNear(sign[0]->bounds.min,
               qxVec3{kSignCenter[0] - kSignHalf[0], kSignCenter[1] - kSignHalf[1],
                      -kSignCenter[2] - kSignHalf[2]},
               "sign min");
    ExpectNear(sign[0]->bounds.max,
               qxVec3{kSignCenter[0] + kSignHalf[0], kSignCenter[1] + kSignHalf[1],
                      -kSignCenter[2] + kSignHalf[2]},
               "sign max");
    // The z mirror applies to the whole scene, so it does not by itself make an item Clockwise. A
    // node's own mirror does, as the blue marker shows below.
    EXPECT_EQ(sign[0]->winding, Winding::CounterClockwise);

    // The markers hang under a scaling parent; the blue one mirrors x, so it
    // winds the other way, and its normals turn with it.
    const auto green = ItemsOf(model, layout, "green marker");
    const auto blue = ItemsOf(model, layout, "blue marker");
    ASSERT_EQ(green.size(), 1u);
    ASSERT_EQ(blue.size(), 1u);
    const qxVec3 origin{0, 0, 0};
    // The origin with w = 1 returns just the translation column, which is the marker's centre
    // after its parent's transform has been applied.
    ExpectNear(Transform(green[0]->model.m, origin, 1.0f),
               qxVec3{kMarkerCenterGreen[0], kMarkerCenterGreen[1], -kMarkerCenterGreen[2]},
               "green centre");
    ExpectNear(Transform(blue[0]->model.m, origin, 1.0f),
               qxVec3{kMarkerCenterBlue[0], kMarkerCenterBlue[1], -kMarkerCenterBlue[2]},
               "blue centre");
    // A negative x scale swaps the box's left and right corners, so the bounds must be sorted
    // again for max to stay at centre plus half.
    ExpectNear(blue[0]->bounds.max,
               qxVec3{kMarkerCenterBlue[0] + kMarkerHalf, kMarkerCenterBlue[1] + kMarkerHalf,
                      -kMarkerCenterBlue[2] + kMarkerHalf},
               "blue max");
    EXPECT_EQ(green[0]->winding, Winding::CounterClockwise);
    EXPECT_EQ(blue[0]->winding, Winding::Clockwise);
    // Feeding in an axis reads one column of the normal matrix. Only signs and a zero are checked,
    // since the parent's scale may change the lengths.
    const qxVec3 front = NormalThrough(blue[0]->normal, qxVec3{0, 0, 1});
    const qxVec3 side = NormalThrough(blue[0]->normal, qxVec3{1, 0, 0});
    EXPECT_LT(front.z, 0.0f) << "glTF's +z faces the viewer's -z";
    EXPECT_NEAR(front.x, 0.0f, 1e-6f);
    EXPECT_LT(side.x, 0.0f) << "the node mirrors x";

    // Counts per draw: POSITION's vertices and the triangles drawn.
    struct Count {
        const char* mesh;
        int primitive;
        // The size of the POSITION accessor, not the number of indices: both sign primitives count
        // 24 vertices, though they draw 2 and 10 triangles.
        std::size_t vertices;
        unsigned long faces;
    } counts[] = {{"ground", 0, 4, 2},         {"sign", 0, 24, 2},         {"sign", 1, 24, 10},
                  {"green marker", 0, 24, 12}, {"blue marker", 0, 24, 12}, {"pyramid", 0, 18, 6}};
    for (const Count& c : counts) {
        const auto items = ItemsOf(model, layout, c.mesh, c.primitive);
        // Requiring exactly one item also makes items[0] valid, here and for the sign's second
        // primitive, which is indexed further down without a check of its own.
        ASSERT_EQ(items.size(), 1u) << c.mesh;
        const ScenePrimitive& p = layout.primitives[items[0]->primitive];
        EXPECT_EQ(p.vertexCount, c.vertices) << c.mesh;
        EXPECT_EQ(p.faces, c.faces) << c.mesh;
    }

    // What each layout is read with: in place, at the accessors' offsets.
    const ScenePrimitive& face = layout.primitives[sign[0]->primitive];
    // The vector ItemsOf returns is gone after this statement, but the reference is to
    // layout.primitives, so it stays valid.
    const ScenePrimitive& sides =
        layout.primitives[ItemsOf(model, layout, "sign", 1)[0]->primitive];
    // One vertex is three floats of position, three of normal and two of texture coordinates: 12 +
    // 12 + 8 = 32 bytes. That puts normals at offset 12 and texture coordinates at 24.
    EXPECT_EQ(face.position.stride, 32u) << "interleaved";
    EXPECT_EQ(face.texcoord.offset, 24u);
    // A negative accessor marks an attribute the primitive is drawn without.
    EXPECT_LT(face.normal.accessor, 0) << "drawn with the face's own normal";
    EXPECT_EQ(sides.normal.offset, 12u);
    EXPECT_EQ(sides.normal.stride, 32u);
    EXPECT_EQ(face.indices.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE);
    const ScenePrimitive& cube = layout.primitives[blue[0]->primitive];
    EXPECT_GE(cube.color.accessor, 0);
    EXPECT_LT(cube.texcoord.accessor, 0);
    // Both marker meshes name the same accessor, so the next test's edits to one marker's normals
    // or colours are warned of for the other as well.
    EXPECT_EQ(cube.position.accessor, layout.primitives[green[0]->primitive].position.accessor)
        << "shared accessors";
    const auto pyramid = ItemsOf(model, layout, "pyramid");
    ASSERT_EQ(pyramid.size(), 1u);
    EXPECT_LT(layout.primitives[pyramid[0]->primitive].normal.accessor, 0)
        << "drawn with the faces' own normals";

    // Drawing order: by material, then primitive.
    for (std::size_t i = 1; i < layout.items.size(); ++i)
        EXPECT_LE(layout.primitives[layout.items[i - 1].primitive].material,
                  layout.primitives[layout.items[i].primitive].material);
}

TEST(SceneLayout, LeavesOutWhatItCannotDrawWithAWarning)
{
    using Change = std::function<void(tinygltf::Model&)>;
    struct Case {
        const char* what;
        // Applied to a newly made scene, before it is laid out.
        Change change;
        int items; // of the test scene's six
        // Text that must occur in each warning; empty means that no warning may be given.
        std::string warning;
    } cases[] = {
        {"lines", [](tinygltf::Model& m) { PrimitiveOf(m, "pyramid").mode = TINYGLTF_MODE_LINE; },
         5, "mesh 4 \"pyramid\" primitive 0 is not drawn: it is made of points or lines"},
        {"sparse positions",
         [](tinygltf::Model& m) { AttributeOf(m, "ground", "POSITION").sparse.isSparse = true; }, 5,
         "is not drawn: POSITION: accessor 0 is sparse, which is not read here"},
        {"positions of shorts",
         [](tinygltf::Model& m) {
             AttributeOf(m, "ground", "POSITION").componentType = TINYGLTF_COMPONENT_TYPE_SHORT;
         },
         5, "is not drawn: POSITION: accessor 0 is not three floats"},
        {"positions past their view",
         [](tinygltf::Model& m) { AttributeOf(m, "ground", "POSITION").count = 5; }, 5,
         "is not drawn: POSITION: accessor 0 (5 elements from byte 0) reaches past the end"},
        {"compressed (no buffer view)",
         [](tinygltf::Model& m) { AttributeOf(m, "pyramid", "POSITION").bufferView = -1; }, 5,
         "has no buffer view"},
        {"signed indices",
         [](tinygltf::Model& m) {
             m.accessors[static_cast<std::size_t>(PrimitiveOf(m, "ground").indices)].componentType =
                 TINYGLTF_COMPONENT_TYPE_SHORT;
         },
         5, "is not drawn: indices: accessor 3 is not a tight array of unsigned bytes"},
        {"normals short of the vertices",
         [](tinygltf::Model& m) { AttributeOf(m, "green marker", "NORMAL").count = 23; }, 6,
         "NORMAL is not read: it has 23 elements for 24 vertices"},
        {"colours of the wrong type",
         [](tinygltf::Model& m) {
             // Colours are optional, so a bad accessor costs the attribute and not the item: all
             // six are still drawn. Bad positions or indices drop the item instead.
             AttributeOf(m, "blue marker", "COLOR_0").type = TINYGLTF_TYPE_VEC2;
         },
         6, "COLOR_0 is not read: accessor"},
        {"a texture whose image an extension gives",
         [](tinygltf::Model& m) { m.textures[0].source = -1; }, 6,
         "texture 0 has no PNG or JPEG image (an extension's image is not read); drawn without"},
        {"a texture set the primitive lacks",
         [](tinygltf::Model& m) {
             // texCoord is the number of the set, so 1 asks for TEXCOORD_1. The primitive is still
             // drawn, as the count of 6 shows.
             m.materials[0].pbrMetallicRoughness.baseColorTexture.texCoord = 1;
         },
         6, "mesh 0 \"ground\" primitive 0 has no TEXCOORD_1 for its material's texture"},
        {"a missing material", [](tinygltf::Model& m) { PrimitiveOf(m, "pyramid").material = 99; },
         6, "names material 99, which does not exist; drawn with the default"},
        {"a missing mesh", [](tinygltf::Model& m) { m.nodes[0].mesh = 99; }, 5,
         "node 0 \"ground\" names mesh 99, which does not exist"},
        {"a skin", [](tinygltf::Model& m) { m.nodes[1].skin = 0; }, 6,
         "skins are not applied: skinned meshes are drawn at rest (first: node 1 \"sign\")"},
        {"a node scaled to nothing",
         [](tinygltf::Model& m) {
             // Node 1 is the sign, whose two primitives both vanish: 6 - 2 = 4 items. Nothing
             // visible is lost, so no warning is expected.
             m.nodes[1].scale = {0, 0, 0};
         },
         4, ""},
    };
    // An accessor that two primitives share is warned of for each of them.
    const std::vector<std::string> twice = {"normals short of the vertices",
                                            "colours of the wrong type"};
    for (const Case& c : cases) {
        // Each case starts from a new scene, so changes do not add up.
        tinygltf::Model model = MakeTestScene();
        c.change(model);
        const SceneLayout layout = LaidOut(model);
        EXPECT_EQ(layout.items.size(), static_cast<std::size_t>(c.items)) << c.what;
        // The match is on the text of the case's name, so a case renamed in the table must be
        // renamed in this list too.
        const bool shared = std::find(twice.begin(), twice.end(), c.what) != twice.end();
        // The three outcomes are no warning for an empty text, two for a shared accessor and one
        // otherwise.
        EXPECT_EQ(layout.warnings.size(), c.warning.empty() ? 0u : shared ? 2u : 1u) << c.what;
        for (const std::string& warning : layout.warnings)
            EXPECT_NE(warning.find(c.warning), std::string::npos) << c.what << ": " << warning;
    }
}

TEST(SceneLayout, DrawsTheDefaultSceneOrEveryRootWithoutScenes)
{
    tinygltf::Model model = MakeTestScene();
    // A second scene with the sign alone, named as the default.
    tinygltf::Scene signOnly;
    // Node 1 is the sign, which has two primitives and so gives the two items expected below.
    signOnly.nodes = {1};
    model.scenes.push_back(signOnly);
    model.defaultScene = 1;
    EXPECT_EQ(LaidOut(model).items.size(), 2u);
    // No scene has this index, so the layout falls back to scene 0 and its full set of items, with
    // a warning instead of an error.
    model.defaultScene = 7;
    SceneLayout layout = LaidOut(model);
    EXPECT_EQ(layout.items.size(), static_cast<std::size_t>(test_scene::kDrawItems));
    ASSERT_EQ(layout.warnings.size(), 1u);
    EXPECT_EQ(layout.warnings[0], "the default scene 7 does not exist; scene 0 is drawn");
    model.scenes.clear();
    // With no scenes listed and no default named, the roots have to be found from the nodes
    // themselves, and layout.scene stays at -1 to say that no scene was used.
    model.defaultScene = -1;
    layout = LaidOut(model);
    EXPECT_EQ(layout.items.size(), static_cast<std::size_t>(test_scene::kDrawItems));
    EXPECT_EQ(layout.scene, -1);
}

TEST(SceneLayout, RefusesANodeTreeOrSceneThatIsNotATree)
{
    const tinygltf::Model scene = MakeTestScene();
    const int root = scene.scenes[0].nodes[0];
    // The cycle case hangs node 2 under node 3, which closes a loop only because node 3 is already
    // below node 2. Reordering the test scene's nodes would break these fixed numbers.
    const int parent = 2, child = scene.nodes[2].children.at(0); // the markers' parent, green
    struct Case {
        const char* what;
        std::function<void(tinygltf::Model&)> change;
        std::string says;
    } cases[] = {
        {"cycle", [&](tinygltf::Model& m) { m.nodes[3].children.push_back(2); }, "cycle"},
        {"two parents",
         [&](tinygltf::Model& m) {
             // The child already hangs under node 2, so listing it here makes it reachable by two
             // paths without forming a cycle.
             m.nodes[static_cast<std::size_t>(root)].children.push_back(child);
         },
         "node " + std::to_string(child) + " has more than one parent"},
        {"a root listed twice", [&](tinygltf::Model& m) { m.scenes[0].nodes.push_back(root); },
         "scene 0 lists node " + std::to_string(root) +
             " more than once; a scene's nodes must be distinct roots"},
        {"a child listed as a root",
         [&](tinygltf::Model& m) { m.scenes[0].nodes.push_back(child); },
         "scene 0 lists node " + std::to_string(child) + ", a child of node " +
             std::to_string(parent) + "; a scene's nodes must be roots"},
    };
    for (const Case& c : cases) {
        // The cases edit a copy, so the node numbers taken from the original scene stay right for
        // each of them.
        tinygltf::Model model = scene;
        c.change(model);
        SceneLayout layout;
        std::string error;
        // LayOutScene is called directly because LaidOut would count the expected refusal as a
        // failure.
        EXPECT_FALSE(LayOutScene(model, layout, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SceneLayout, TexturesOfOneImageSampledAlikeAreOne)
{
    // Three more materials on the checker: through its own texture, through
    // a second texture with the same sampler, and through one sampled
    // without mipmaps.
    tinygltf::Model model = MakeTestScene();
    tinygltf::Sampler plain = model.samplers[0];
    // Only the minifying filter differs from the copied sampler. GL_LINEAR reads no mipmaps, so
    // this sampling cannot share a texture with the mipmapped one.
    plain.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    model.samplers.push_back(plain);
    tinygltf::Texture same = model.textures[0], other = model.textures[0];
    // Index 1 is the sampler just appended, which holds as long as the test scene has a single
    // sampler.
    other.sampler = 1;
    model.textures.push_back(same);
    model.textures.push_back(other);
    // Likewise 0 is the scene's own texture, and 1 and 2 are the two appended above.
    for (int texture : {0, 1, 2}) {
        tinygltf::Material material;
        material.pbrMetallicRoughness.baseColorTexture.index = texture;
        model.materials.push_back(material);
    }
    const SceneLayout layout = LaidOut(model);
    // No primitive uses the new materials, so the second texture shows that textures are gathered
    // from the materials and not from what is drawn.
    ASSERT_EQ(layout.textures.size(), 2u);
    EXPECT_EQ(layout.textures[1].minFilter, TINYGLTF_TEXTURE_FILTER_LINEAR);
    // The three new materials are the last ones, and the layout is read with the model's own
    // material indices.
    const std::size_t first = model.materials.size() - 3;
    EXPECT_EQ(layout.materials[first].texture, layout.materials[first + 1].texture);
    EXPECT_EQ(layout.materials[first].texture, 0);
    EXPECT_EQ(layout.materials[first + 2].texture, 1);
}

TEST(SceneLayout, WorkersMeasureBoxesAndCheckIndices)
{
    tinygltf::Model model = MakeTestScene();
    // Without the accessor's minimum the box cannot be taken from the asset, so it has to be
    // measured from the vertices.
    AttributeOf(model, "sign", "POSITION").minValues.clear();
    SceneLayout layout;
    std::string error;
    // The steps are called separately here because measuring and index checks belong between
    // LayOutScene and FinishSceneLayout.
    ASSERT_TRUE(LayOutScene(model, layout, error)) << error;
    // These point into layout.primitives and are used only before FinishSceneLayout runs.
    ScenePrimitive* sign = nullptr;
    ScenePrimitive* cube = nullptr;
    for (ScenePrimitive& p : layout.primitives) {
        if (p.mesh == MeshNamed(model, "sign") && p.index == 0)
            sign = &p;
        if (p.mesh == MeshNamed(model, "green marker"))
            cube = &p;
    }
    ASSERT_TRUE(sign && cube);
    EXPECT_FALSE(sign->boundsKnown);
    // The measured box is in the mesh's own space, centred on zero, without the node's placement.
    const Bounds box = MeasurePositions(model, *sign);
    ExpectNear(box.min, qxVec3{-8, -6, -1}, "measured min");
    ExpectNear(box.max, qxVec3{8, 6, 1}, "measured max");

    // Checked before the damage too, so the later refusal can only come from the changed index.
    EXPECT_TRUE(CheckIndices(model, *cube, error)) << error;
    // The last index of the cubes' int indices, one past the 24 vertices.
    const tinygltf::Accessor& indices =
        model.accessors[static_cast<std::size_t>(cube->indices.accessor)];
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(indices.bufferView)];
    // The address is the buffer's start plus the view's offset, the accessor's offset and four
    // bytes for each earlier index. It assumes that the view lies in buffer 0 and that the indices
    // are tightly packed.
    unsigned char* last = model.buffers[0].data.data() + view.byteOffset + indices.byteOffset +
                          (indices.count - 1) * 4;
    // Valid indices run from 0 to 23, so the upper three bytes of this little-endian int are
    // already zero and writing the low byte alone makes it 24.
    last[0] = 24;
    EXPECT_FALSE(CheckIndices(model, *cube, error));
    EXPECT_NE(error.find("holds the index 24, past its 24 vertices"), std::string::npos) << error;

    // A primitive found out is dropped with every item drawn from it.
    cube->drawable = false;
    // The measured box is handed back before finishing, so that the sign has local bounds when the
    // layout is completed.
    sign->local = box;
    FinishSceneLayout(layout);
    // Only the green marker's primitive was marked, so one item goes, 6 - 1 = 5, and the blue
    // marker stays although it shares vertex data.
    EXPECT_EQ(layout.items.size(), static_cast<std::size_t>(test_scene::kDrawItems - 1));
    EXPECT_TRUE(ItemsOf(model, layout, "green marker").empty());
}
