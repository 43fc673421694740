// glTF scenes made in memory for the viewer's tests and for measuring its
// loading: a small scene whose objects stand where a path looks, and a
// large textured terrain of many meshes.
#ifndef QXCAM_TESTS_VIEWER_TEST_SCENES_H
#define QXCAM_TESTS_VIEWER_TEST_SCENES_H

#include <string>

#include "gltf_model.h"
#include "knot.h"

// The small scene, in glTF's frame (right-handed, +y up; the viewer sees z
// mirrored). A textured ground of 240 x 240 at y = 0; a sign, a box whose
// +z face carries a yellow and magenta checker texture and is drawn
// without normals, and whose other faces are red (two primitives); two marker cubes under one
// parent node (translation and a uniform scale of 3), the green one at -x given by a matrix, the
// blue one at +x with a scale of -1 in x (a mirroring node), each white-faced on +z and darker
// elsewhere by COLOR_0 (both meshes share one set of accessors); and a pyramid without normals
// (behind the view from the path's first knot). The layouts differ: the ground has separate views
// and short indices, the sign one interleaved view and byte indices, the cubes int indices, the
// pyramid none.
namespace test_scene {
const float kSignCenter[3] = {0.0f, 10.0f, -20.0f};
const float kSignHalf[3] = {8.0f, 6.0f, 1.0f};
const float kMarkerCenterGreen[3] = {-24.0f, 10.0f, -20.0f};
const float kMarkerCenterBlue[3] = {24.0f, 10.0f, -20.0f};
const float kMarkerHalf = 3.0f;
const float kGroundHalf = 120.0f;
const int kDrawItems = 6; // ground, two of the sign, two markers, pyramid
} // namespace test_scene

tinygltf::Model MakeTestScene();

// Knots around the small scene in the camera library's frame (z mirrored
// from glTF's): a closed ring of radius 40 at the height of the sign, every
// knot looking at the middle of the scene, knot 0 looking along +z at the
// sign's checkered face. The last knot is the closing copy of the first.
KnotList TestSceneKnots();

// A terrain of tiles x tiles meshes, each a grid of cells x cells quads
// (2 cells^2 triangles) with interleaved positions, normals and texture
// coordinates and int indices, one node each, sharing one textured
// material. 1 unit per cell.
tinygltf::Model MakeTerrainScene(int tiles, int cells);

#endif
