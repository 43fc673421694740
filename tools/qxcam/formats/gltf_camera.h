// A camera flight as a glTF 2.0 animation, both ways.
//
// Written (`qxcam gltf`): one root node holding a perspective camera and
// one animation, "flight", with LINEAR samplers of its translation and
// rotation over the same key times. The animation's extras carry the marks
// that make the way back exact:
//     "extras": {"qxcam": {"knots": [[px, py, pz, dx, dy, dz], ...],
//                          "samples": "<16 hex digits>"}}
// the path file's knots as stored (library frame, closing copy included)
// and a fingerprint of the key data. An asset whose key data was changed
// afterwards no longer matches its fingerprint, so its marks are ignored.
//
// Read (`qxcam import`): the knots of a camera node's animation; see
// ReadGltfKnots.
//
// Frames: glTF is right-handed with +y up and a camera looking along its
// local -z; the library's world is left-handed. Points are mirrored in z
// both ways, and the camera's local -z maps to the library's look direction.
#ifndef QXCAM_TOOL_GLTF_CAMERA_H
#define QXCAM_TOOL_GLTF_CAMERA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flight/view_math.h"
#include "knot.h"

struct CameraKey {
    float time;     // seconds, strictly increasing
    Vec3d position; // in glTF coordinates
    Quatd rotation; // unit quaternion (x, y, z, w)
};

struct GltfCamera {
    std::string name;  // any bytes: text that is not UTF-8 is written with U+FFFD in its place
    double yfov = 0.8; // vertical field of view, radians
    double aspectRatio = 16.0 / 9.0;
    double znear = 0.1;
    double zfar = 1000.0;
    std::vector<CameraKey> keys; // at least one
    KnotList knots;              // the marks; none when empty
};

// The asset as .glb bytes or as .gltf text (the buffer embedded).
std::string GltfCameraAsset(const GltfCamera& camera, bool binary);

// The fingerprint the marks carry: FNV-1a (64 bits) over the bits of the
// translation sampler's times and values, then the rotation sampler's.
std::uint64_t GltfSamplesFingerprint(const std::vector<float>& translationTimes,
                                     const std::vector<float>& translations,
                                     const std::vector<float>& rotationTimes,
                                     const std::vector<float>& rotations);

struct GltfKnotOptions {
    std::string node;            // the node to read; empty: the first camera node with an animation
    std::optional<double> every; // a knot every so far along the animated path (finite, > 0)
    std::optional<int> knots;    // this many knots spread evenly along the animated path (> 0)
    std::string baseDir;         // where the asset's external buffers are
    bool externalFiles = true;   // whether external buffers may be read
};

// The knots of a camera animation in a glTF asset (.glb or .gltf bytes),
// in the library's frame.
//
// - The node: the one named options.node (holding a camera or not; its -z
//   is the look direction), else the first node, in index order, holding a
//   camera that the asset animates. A node is animated when an animation
//   has a translation, rotation or scale channel on it or on one of its
//   parents; the first such animation is the one read.
// - The camera at time t is the node's world transform: its parents'
//   transforms and its own, each channel evaluated at t (LINEAR: lerp, and
//   slerp the short way for rotations; STEP; CUBICSPLINE: the Hermite
//   curve through the values with their tangents, rotations normalised),
//   held at its first and last values outside its key times. The position
//   is the transform's origin, the look direction its -z axis.
// - Where the knots go: by default at every key time of the channels that
//   move the node (their union); with `every`, every that many units along
//   the path the animation traces between its first and last key time;
//   with `knots`, that many at equal distances. When the camera ends where
//   it started (positions within 1e-6 of their size, look directions
//   within 1e-6), the end is the closing copy: an exact copy of the first
//   knot at the key times, left out when spreading; otherwise the end is
//   the last knot.
// - Marks: by default, an asset that qxcam wrote gives back the knots it
//   marked, bit for bit, when its node is a root and its key data still
//   matches the fingerprint.
//
// ParsedKnots::lines are all 0; `origin` says which node and how the knots
// were taken. Throws ToolError naming `shownName` when the asset cannot be
// read (with tinygltf's reason or the accessor that is out of bounds),
// when no node fits, when no animation moves it, when a sampler is
// malformed (times not rising or not finite, output counts that do not
// match), when a knot does not fit 32-bit floats, when the camera looks
// within 1e-6 of straight up or down at a knot (the library needs a
// horizontal part to know which way is up), and for `every` or `knots`
// that would give more knots than the camera's curve holds.
ParsedKnots ReadGltfKnots(const std::string& bytes, const std::string& shownName,
                          const GltfKnotOptions& options, std::string* origin);

#endif
