// A glTF 2.0 asset holding one node with a perspective camera and one
// animation that moves it: LINEAR samplers of its translation and rotation
// over the same key times. Written as .gltf (JSON with the buffer embedded
// as a base64 data URI) or as .glb (the binary container).
#ifndef QXCAM_TOOL_GLTF_ASSET_H
#define QXCAM_TOOL_GLTF_ASSET_H

#include <string>
#include <vector>

#include "view_math.h"

struct CameraKey {
    float time;     // seconds, strictly increasing
    Vec3d position; // in glTF coordinates
    Quatd rotation; // unit quaternion (x, y, z, w)
};

struct GltfCamera {
    std::string name;
    double yfov = 0.8; // vertical field of view, radians
    double aspectRatio = 16.0 / 9.0;
    double znear = 0.1;
    std::vector<CameraKey> keys; // at least one
};

std::string GltfJson(const GltfCamera& camera);
std::string GlbBytes(const GltfCamera& camera);

#endif
