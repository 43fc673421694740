// A glTF scene flown headless: the generated test scene rendered along a
// path around it, checked from the frames, the frames CSV and the stats
// JSON; bad scene files; and where free flight starts in a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "gl_context.h"
#include "gltf_world.h"
#include "headless_viewer.h"
#include "path_file.h"
#include "path_identity.h"
#include "test_scenes.h"

namespace {

namespace fs = std::filesystem;

const int kWidth = 320;
const int kHeight = 180;
const int kFrames = 8;
const std::uint64_t kBudget = std::uint64_t{64} << 20; // of decoded textures

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file of `size` bytes that takes no disk (a hole), for files far larger
// than a reader should take in.
void WriteSparse(const std::string& path, std::uintmax_t size)
{
    WriteBytes(path, "");
    fs::resize_file(path, size);
}

// A PNG that declares width x height and holds no pixels: its header is
// sound, its image data is not.
std::string PngDeclaring(std::uint32_t width, std::uint32_t height)
{
    auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data +
               be32(crc32(type + data));
    };
    const std::string ihdr = be32(width) + be32(height) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", "not deflate") + chunk("IEND", "");
}

// The bytes an RGBA image takes with all its mipmap levels, down to 1 x 1.
std::uint64_t MipmappedBytes(std::uint64_t w, std::uint64_t h)
{
    std::uint64_t bytes = w * h * 4;
    while (w > 1 || h > 1) {
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
        bytes += w * h * 4;
    }
    return bytes;
}

// The test scene as a .glb, and the path around it, under `tag`.
void WriteTestScene(const std::string& tag)
{
    fs::create_directories(QXCAM_VIEWER_OUT);
    WriteBytes(Out(tag + ".glb"), SaveGltf(MakeTestScene(), true));
    const std::vector<std::uint8_t> path = PathFileBytes(TestSceneKnots());
    WriteBytes(Out(tag + ".quorFlyCam"), std::string(path.begin(), path.end()));
}

std::string SceneArgs(const std::string& tag)
{
    return "--headless --bank 0 --scene \"" + Out(tag + ".glb") + "\" --path \"" +
           Out(tag + ".quorFlyCam") + "\" ";
}

std::string Tag()
{
    return "scene" + std::to_string(getpid());
}

bool Yellow(const unsigned char* p)
{
    return p[0] > 150 && p[1] > 130 && p[2] < 90;
}

bool Magenta(const unsigned char* p)
{
    return p[0] > 150 && p[1] < 90 && p[2] > 120;
}

// The red of the sign's other faces (and not the checker's magenta).
bool SignRed(const unsigned char* p)
{
    return p[0] > 100 && p[1] < 60 && p[2] < 60;
}

bool BrightGreen(const unsigned char* p)
{
    return p[1] > 170 && p[1] > p[0] + 60 && p[1] > p[2] + 60;
}

bool BrightBlue(const unsigned char* p)
{
    return p[2] > 170 && p[2] > p[0] + 60 && p[2] > p[1] + 40;
}

// Where a point of the scene (glTF's frame) lands in the first frame.
bool ProjectFromKnotZero(const float gltf[3], float& x, float& y)
{
    const KnotRecord k = TestSceneKnots().front();
    const qxMatrix4 view = KnotView(k);
    const float fov = 60.0f * 3.14159265f / 180.0f; // the viewer's default
    return ProjectToPixel(ToViewSpace(view, qxVec3{gltf[0], gltf[1], -gltf[2]}), fov, kWidth,
                          kHeight, x, y);
}

// One run around the test scene, shared by the tests that read its outputs.
class SceneRun : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        fs::remove_all(Out(Tag()));
        WriteTestScene(Tag());
        fs::create_directories(Out(Tag()));
        status_ =
            RunViewer(SceneArgs(Tag()) + "--spread-frames " + std::to_string(kFrames) + " --size " +
                          std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --png \"" +
                          Out(Tag()) + "\" --stats-json \"" + Out(Tag() + ".json") +
                          "\" --frames-csv \"" + Out(Tag() + ".csv") + "\"",
                      Tag());
    }
    static void TearDownTestSuite()
    {
        if (testing::UnitTest::GetInstance()->Failed())
            return; // kept for a look
        fs::remove_all(Out(Tag()));
        for (const char* file : {".glb", ".quorFlyCam", ".json", ".csv", ".stdout", ".stderr"})
            fs::remove(Out(Tag() + file));
    }
    static int status_;
};

int SceneRun::status_ = -1;

} // namespace

TEST_F(SceneRun, FirstFrameShowsTheSignWhereKnotZeroLooks)
{
    using namespace test_scene;
    ASSERT_EQ(status_, 0) << ReadAll(Out(Tag() + ".stderr"));
    EXPECT_EQ(ReadAll(Out(Tag() + ".stderr")).find("warning"), std::string::npos)
        << ReadAll(Out(Tag() + ".stderr"));
    const Image frame = ReadFrames(Out(Tag()), 1)[0];
    ASSERT_EQ(frame.width, kWidth);

    // Knot 0 looks at the middle of the sign's textured face: the checker's
    // two colours are there, lit by the sun (the face has no normals: its
    // own must face the viewer), and none of the red of the other faces
    // (which an inside-out box would show).
    const float faceCenter[3] = {kSignCenter[0], kSignCenter[1], kSignCenter[2] + kSignHalf[2]};
    float cx, cy;
    ASSERT_TRUE(ProjectFromKnotZero(faceCenter, cx, cy));
    EXPECT_NEAR(cx, kWidth / 2.0f, 0.5f);
    EXPECT_TRUE(AnyNear(frame, cx, cy, 12, Yellow)) << "at " << cx << "," << cy;
    EXPECT_TRUE(AnyNear(frame, cx, cy, 12, Magenta)) << "at " << cx << "," << cy;
    EXPECT_FALSE(AnyNear(frame, cx, cy, 12, SignRed)) << "at " << cx << "," << cy;

    // The green marker on the left, the blue one (drawn through a mirroring
    // node) on the right, each showing its lit, white-based front face.
    float gx, gy, bx, by;
    ASSERT_TRUE(ProjectFromKnotZero(kMarkerCenterGreen, gx, gy));
    ASSERT_TRUE(ProjectFromKnotZero(kMarkerCenterBlue, bx, by));
    ASSERT_LT(gx, cx);
    ASSERT_GT(bx, cx);
    EXPECT_TRUE(AnyNear(frame, gx, gy, 2, BrightGreen)) << "green expected at " << gx << "," << gy;
    EXPECT_TRUE(AnyNear(frame, bx, by, 2, BrightBlue)) << "blue expected at " << bx << "," << by;
    EXPECT_FALSE(AnyNear(frame, gx, gy, 2, BrightBlue));
    EXPECT_FALSE(AnyNear(frame, bx, by, 2, BrightGreen));

    // Sky at the top.
    const unsigned char* top = PixelAt(frame, kWidth / 2, 1);
    EXPECT_GT(top[2], top[0] + 30);
}

TEST_F(SceneRun, FramesDifferAlongThePath)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(Tag() + ".stderr"));
    const std::vector<Image> frames = ReadFrames(Out(Tag()), kFrames);
    for (int i = 1; i < kFrames; ++i)
        EXPECT_GT(MeanDifference(frames[static_cast<std::size_t>(i - 1)],
                                 frames[static_cast<std::size_t>(i)]),
                  8.0)
            << "frames " << i - 1 << " and " << i;
}

TEST_F(SceneRun, CountsAreWhatTheSceneSubmitted)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(Tag() + ".stderr"));
    std::string header;
    const auto rows = ReadCsv(Out(Tag() + ".csv"), header);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames));
    // Frame 1 sees all but the pyramid (off to the right, behind the side
    // of the view): the ground (4 vertices, 2 triangles), both primitives of
    // the sign (24 and 24; 2 and 10), the markers (24 and 12 each), and the
    // sky's one triangle.
    EXPECT_EQ(rows[0][3], std::to_string(4 + 24 + 24 + 24 + 24 + 3));
    EXPECT_EQ(rows[0][4], std::to_string(2 + 2 + 10 + 12 + 12 + 1));
    EXPECT_EQ(rows[0][5], "6");

    const nlohmann::json stats = nlohmann::json::parse(ReadAll(Out(Tag() + ".json")));
    const nlohmann::json& p = stats["runs"][0]["provenance"];
    // The warm-up draws every item and the sky.
    EXPECT_EQ(p["timing"]["warmup"]["draw_calls"], test_scene::kDrawItems + 1);
    const nlohmann::json& scene = p["scene"];
    EXPECT_EQ(scene["kind"], "gltf");
    EXPECT_EQ(scene["file"], Out(Tag() + ".glb"));
    const std::string bytes = ReadAll(Out(Tag() + ".glb"));
    EXPECT_EQ(scene["hash"], PathIdentity(bytes.data(), bytes.size()));
    EXPECT_EQ(scene["bytes"], bytes.size());
    EXPECT_EQ(scene["draw_items"], test_scene::kDrawItems);
    EXPECT_EQ(scene["vertices"], 4 + 24 + 24 + 24 + 24 + 18);
    EXPECT_EQ(scene["faces"], 2 + 2 + 10 + 12 + 12 + 6);
    EXPECT_EQ(scene["textures"], 1);
    EXPECT_TRUE(scene["warnings"].empty());
    EXPECT_EQ(scene["bounds"]["min"][0], -test_scene::kGroundHalf);
    EXPECT_EQ(scene["bounds"]["max"][1], 16.0) << "the sign's top";
    EXPECT_GT(scene["load_seconds"]["total"].get<double>(), 0.0);
    EXPECT_EQ(p["options"]["--scene"], Out(Tag() + ".glb"));
}

TEST(SceneViewer, RefusesABadSceneWithOneLineThatSaysWhy)
{
    const std::string tag = "bad_scene";
    WriteTestScene(tag);
    const std::string glb = ReadAll(Out(tag + ".glb"));
    WriteBytes(Out("truncated.glb"), glb.substr(0, glb.size() / 2));
    WriteBytes(Out("not_gltf.glb"), "hello");
    tinygltf::Model meshless = MakeTestScene();
    meshless.meshes.clear();
    for (tinygltf::Node& node : meshless.nodes)
        node.mesh = -1;
    WriteBytes(Out("meshless.glb"), SaveGltf(meshless, true));
    tinygltf::Model lines = MakeTestScene();
    for (tinygltf::Mesh& mesh : lines.meshes)
        for (tinygltf::Primitive& p : mesh.primitives)
            p.mode = TINYGLTF_MODE_LINE;
    WriteBytes(Out("lines.glb"), SaveGltf(lines, true));
    // One root listed a thousand times: drawn for each listing, a million
    // would take a second a frame.
    tinygltf::Model repeated = MakeTestScene();
    const int root = repeated.scenes[0].nodes[0];
    repeated.scenes[0].nodes.assign(1000, root);
    WriteBytes(Out("repeated_root.glb"), SaveGltf(repeated, true));
    // A second buffer that is a file: outside the scene's folder, and one
    // beside it far larger than it declares.
    fs::create_directories(Out("contained"));
    WriteBytes(Out("outside.bin"), std::string(64, '\0'));
    WriteSparse(Out("contained/huge.bin"), std::uintmax_t{1} << 30);
    for (const char* uri : {"../outside.bin", "huge.bin"}) {
        tinygltf::Model model = MakeTestScene();
        tinygltf::Buffer buffer;
        buffer.uri = uri;
        buffer.data.assign(64, 0);
        model.buffers.push_back(buffer);
        nlohmann::json asset = nlohmann::json::parse(SaveGltf(model, false));
        asset["buffers"][1] = {{"uri", uri}, {"byteLength", 64}};
        WriteBytes(Out(std::string("contained/") + (uri[0] == '.' ? "outside" : "huge") + ".gltf"),
                   asset.dump());
    }

    const std::string path = " --path \"" + Out(tag + ".quorFlyCam") + "\"";
    struct Case {
        const char* file;
        std::string says;
    } cases[] = {
        {"no_such_scene.glb", "no_such_scene.glb: cannot read: No such file or directory"},
        {"truncated.glb", "truncated.glb: cannot load the scene: the binary container is cut "
                          "short: its header gives"},
        {"not_gltf.glb", "not_gltf.glb: cannot load the scene: "},
        {"meshless.glb", "meshless.glb: cannot load the scene: it has no mesh"},
        {"lines.glb", "lines.glb: cannot load the scene: none of its meshes can be drawn: mesh 0 "
                      "\"ground\" primitive 0 is not drawn: it is made of points or lines"},
        {"repeated_root.glb", "repeated_root.glb: cannot load the scene: scene 0 lists node " +
                                  std::to_string(root) +
                                  " more than once; a scene's nodes must be distinct roots"},
        {"contained/outside.gltf",
         "outside.gltf: cannot load the scene: buffer URI \"../outside.bin\" leads outside the "
         "asset's folder; only files in it are read"},
        {"contained/huge.gltf", "huge.gltf: cannot load the scene: huge.bin: the buffer file has "
                                "1073741824 bytes, more than the asset declares for any buffer"},
    };
    for (const Case& c : cases) {
        const std::string run = "bad_" + fs::path(c.file).filename().string();
        EXPECT_EQ(
            RunViewer("--headless --max-frames 2 --scene \"" + Out(c.file) + "\"" + path, run), 1)
            << c.file;
        const std::string err = ReadAll(Out(run + ".stderr"));
        EXPECT_NE(err.find(c.says), std::string::npos) << c.file << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.file << ": " << err;
        EXPECT_EQ(ReadAll(Out(run + ".stdout")), "") << c.file;
    }

    // The scene is an input of the run: no output may be written over it.
    const std::string scene = Out(tag + ".glb");
    EXPECT_EQ(
        RunViewer("--headless --scene \"" + scene + "\"" + path + " --stats-json \"" + scene + "\"",
                  "bad_output"),
        1);
    EXPECT_NE(ReadAll(Out("bad_output.stderr")).find("cannot write: it is the input file"),
              std::string::npos)
        << ReadAll(Out("bad_output.stderr"));
    EXPECT_EQ(ReadAll(scene), glb);
}

TEST(SceneViewer, AnImageThatCannotBeReadOrAnUnknownExtensionIsAWarning)
{
    // The scene as .gltf JSON in a folder of its own, its image now a file
    // that is not there, an extension the viewer does not read, and more
    // images, each of a texture of its own material: a PNG outside the
    // folder, named with ".." and through a link beside the scene, an
    // absolute name, and a 3 GB file (a hole) that is not a PNG, which must
    // be refused without reading it.
    const std::string tag = "warned_scene";
    WriteTestScene(tag);
    fs::create_directories(Out(tag));
    WriteBytes(Out("outside.png"), PngDeclaring(1, 1));
    fs::remove(Out(tag + "/link.png"));
    fs::create_symlink("../outside.png", Out(tag + "/link.png"));
    WriteSparse(Out(tag + "/huge.png"), std::uintmax_t{3} << 30);
    nlohmann::json asset = nlohmann::json::parse(SaveGltf(MakeTestScene(), false));
    asset["images"][0] = {{"uri", "missing%20image.png"}};
    asset["extensionsUsed"] = {"KHR_materials_unlit"};
    const std::string absolute = "/etc/passwd";
    for (const std::string& uri : {std::string("%2E%2E/outside.png"), std::string("link.png"),
                                   absolute, std::string("huge.png")}) {
        const int image = static_cast<int>(asset["images"].size());
        asset["images"].push_back({{"uri", uri}});
        asset["textures"].push_back({{"source", image}});
        asset["materials"].push_back(
            {{"pbrMetallicRoughness",
              {{"baseColorTexture", {{"index", asset["textures"].size() - 1}}}}}});
    }
    const std::string scene = Out(tag + "/" + tag + ".gltf");
    WriteBytes(scene, asset.dump());
    const std::string json = Out(tag + ".json");
    ASSERT_EQ(RunViewer("--headless --max-frames 2 --size 160x90 --scene \"" + scene +
                            "\" --path \"" + Out(tag + ".quorFlyCam") + "\" --stats-json \"" +
                            json + "\"",
                        tag),
              0)
        << ReadAll(Out(tag + ".stderr"));
    const std::string err = ReadAll(Out(tag + ".stderr"));
    const std::string drawn = "; its textures are drawn without it";
    const std::string extension =
        "the asset uses the extension KHR_materials_unlit, which is not read";
    const std::string leads = " leads outside the asset's folder; only files in it are read";
    const std::vector<std::string> expected{
        extension,
        "image 0: missing image.png: cannot read: No such file or directory" + drawn,
        "image 1: URI \"../outside.png\"" + leads + drawn,
        "image 2: URI \"link.png\"" + leads + drawn,
        "image 3: URI \"" + absolute +
            "\" is not a relative file name; only files in the asset's folder are read" + drawn,
        "image 4: huge.png: not a PNG or JPEG image" + drawn,
    };
    for (const std::string& warning : expected)
        EXPECT_NE(err.find("warned_scene.gltf: warning: " + warning), std::string::npos)
            << warning << "\n"
            << err;
    const nlohmann::json stats = nlohmann::json::parse(ReadAll(json));
    const nlohmann::json& described = stats["runs"][0]["provenance"]["scene"];
    EXPECT_EQ(described["warnings"], nlohmann::json(expected));
    // Nothing of the files refused is in the provenance.
    EXPECT_EQ(described["other_files"], nlohmann::json::array());
}

TEST(SceneViewer, TexturesPastTheBudgetAreDrawnWithoutTheirImages)
{
    // The test scene's 64 x 64 checker (mipmapped), and a PNG declaring
    // 4096 x 4096 used by three materials: two through textures sampled
    // alike (one texture), one without mipmaps (64 MiB). With a budget of
    // 64 MiB the checker fits, neither texture of the large image does, and
    // the large image is not decoded (its data would be refused).
    const std::string tag = "budget_scene";
    WriteTestScene(tag);
    tinygltf::Model model = MakeTestScene();
    tinygltf::Image large;
    large.mimeType = "image/png";
    const std::string png = PngDeclaring(4096, 4096);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = model.buffers[0].data.size();
    view.byteLength = png.size();
    model.buffers[0].data.insert(model.buffers[0].data.end(), png.begin(), png.end());
    model.bufferViews.push_back(view);
    large.bufferView = static_cast<int>(model.bufferViews.size() - 1);
    model.images.push_back(large);
    tinygltf::Sampler plain;
    plain.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    model.samplers.push_back(plain);
    for (int sampler : {0, 0, static_cast<int>(model.samplers.size() - 1)}) {
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model.images.size() - 1);
        texture.sampler = sampler;
        model.textures.push_back(texture);
        tinygltf::Material material;
        material.pbrMetallicRoughness.baseColorTexture.index =
            static_cast<int>(model.textures.size() - 1);
        model.materials.push_back(material);
    }
    WriteBytes(Out(tag + ".glb"), SaveGltf(model, true));
    const std::string json = Out(tag + ".json");
    ASSERT_EQ(RunViewer(SceneArgs(tag) +
                            "--max-frames 2 --size 160x90 --texture-budget 64 "
                            "--stats-json \"" +
                            json + "\"",
                        tag),
              0)
        << ReadAll(Out(tag + ".stderr"));
    const std::uint64_t checker = MipmappedBytes(64, 64);
    const double asked = static_cast<double>(MipmappedBytes(4096, 4096) + 4096 * 4096 * 4);
    char more[32];
    std::snprintf(more, sizeof more, "%.0f", asked / (1 << 20));
    const std::string warning = std::string("the textures are past the texture budget of 64 "
                                            "MiB; ") +
                                more +
                                " MiB more were asked for: the textures of image 1 that do not "
                                "fit are drawn without them (--texture-budget MIB sets it)";
    const std::string err = ReadAll(Out(tag + ".stderr"));
    EXPECT_NE(err.find("budget_scene.glb: warning: " + warning), std::string::npos) << err;
    const nlohmann::json stats = nlohmann::json::parse(ReadAll(json));
    const nlohmann::json& described = stats["runs"][0]["provenance"]["scene"];
    EXPECT_EQ(described["warnings"], nlohmann::json({warning}));
    EXPECT_EQ(described["textures"], 1);
    EXPECT_EQ(described["texture_bytes"], checker);
    EXPECT_EQ(described["texture_budget"], std::uint64_t{64} << 20);
}

TEST(SceneWorld, FreeFlightStartsAtTheBoundsAtASpeedForTheSize)
{
    std::string error;
    const std::unique_ptr<GlContext> context = CreateHeadlessContext(false, error);
    ASSERT_TRUE(context) << error;
    fs::create_directories(QXCAM_VIEWER_OUT);
    // The test scene, and the same ten times larger under a scaling root.
    tinygltf::Model large = MakeTestScene();
    tinygltf::Node root;
    root.scale = {10, 10, 10};
    root.children = large.scenes[0].nodes;
    large.nodes.push_back(root);
    large.scenes[0].nodes = {static_cast<int>(large.nodes.size() - 1)};
    WriteBytes(Out("start_small.glb"), SaveGltf(MakeTestScene(), true));
    WriteBytes(Out("start_large.glb"), SaveGltf(large, true));
    const std::unique_ptr<World> small = CreateGltfWorld(Out("start_small.glb"), kBudget, error);
    ASSERT_TRUE(small) << error;
    const std::unique_ptr<World> big = CreateGltfWorld(Out("start_large.glb"), kBudget, error);
    ASSERT_TRUE(big) << error;

    for (const World* world : {small.get(), big.get()}) {
        const Bounds box = world->GetBounds();
        const KnotRecord start = world->StartPose();
        // Outside the box's -z side, over its middle, looking at its centre.
        EXPECT_LT(start.position.z, box.min.z);
        EXPECT_FLOAT_EQ(start.position.x, (box.min.x + box.max.x) * 0.5f);
        EXPECT_GT(start.position.y, box.min.y);
        EXPECT_LT(start.position.y, box.max.y);
        const qxVec3 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                            (box.min.z + box.max.z) * 0.5f};
        const qxVec3 to{centre.x - start.position.x, centre.y - start.position.y,
                        centre.z - start.position.z};
        const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        EXPECT_NEAR(start.direction.x * to.x + start.direction.y * to.y + start.direction.z * to.z,
                    length, 1e-3f * length);
    }
    EXPECT_NEAR(big->FreeFlightSpeed(), 10.0f * small->FreeFlightSpeed(),
                1e-4f * big->FreeFlightSpeed());
    EXPECT_NEAR(big->StartPose().position.z, 10.0f * small->StartPose().position.z, 1e-2f);
    EXPECT_NEAR(big->GetAtmosphere().fogDensity, small->GetAtmosphere().fogDensity / 10.0f,
                1e-6f * small->GetAtmosphere().fogDensity);
}
