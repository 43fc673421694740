// Writes a glTF scene and a path through it, for measuring how qxcam-viewer
// loads and draws scenes:
//   qxcam_make_scene test SCENE.glb PATH.quorFlyCam
//   qxcam_make_scene terrain TILES CELLS SCENE.glb PATH.quorFlyCam
// The terrain has 2 * TILES^2 * CELLS^2 triangles; its path is a ring over
// it, looking ahead and a little down.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "path_file.h"
#include "test_scenes.h"

namespace {

bool Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WritePath(const std::string& path, const KnotList& knots)
{
    const std::vector<std::uint8_t> bytes = PathFileBytes(knots);
    return Write(path, std::string(bytes.begin(), bytes.end()));
}

KnotList TerrainRing(float size)
{
    const float pi = 3.14159265f;
    const float radius = 0.35f * size;
    KnotList knots;
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * pi * static_cast<float>(k) / 8.0f;
        const qxVec3 p{radius * std::sin(a), 25.0f, radius * std::cos(a)};
        knots.push_back(KnotRecord{p, qxVec3{std::cos(a), -0.25f, -std::sin(a)}});
    }
    knots.push_back(knots.front());
    return knots;
}

int Usage()
{
    std::fprintf(stderr, "usage: qxcam_make_scene test SCENE.glb PATH.quorFlyCam\n"
                         "       qxcam_make_scene terrain TILES CELLS SCENE.glb PATH.quorFlyCam\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool ok = false;
    if (args.size() == 3 && args[0] == "test") {
        ok =
            Write(args[1], SaveGltf(MakeTestScene(), true)) && WritePath(args[2], TestSceneKnots());
    } else if (args.size() == 5 && args[0] == "terrain") {
        const int tiles = std::atoi(args[1].c_str());
        const int cells = std::atoi(args[2].c_str());
        if (tiles < 1 || cells < 1 || tiles > 100 || cells > 1000)
            return Usage();
        ok = Write(args[3], SaveGltf(MakeTerrainScene(tiles, cells), true)) &&
             WritePath(args[4], TerrainRing(static_cast<float>(tiles * cells)));
    } else {
        return Usage();
    }
    if (!ok) {
        std::fprintf(stderr, "qxcam_make_scene: cannot write the files\n");
        return 1;
    }
    return 0;
}
