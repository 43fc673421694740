// A glTF 2.0 scene from a file as a world: its meshes drawn with the
// viewer's daylight and fog in place of the city, one draw item per
// primitive of every node (gltf_layout.h says what is drawn), each culled
// by its own box, so that a frame's counts are the vertices, triangles and
// draw calls it submitted.
//
// Loading goes at the speed of the file: the buffer views that meshes use
// are uploaded as they are, and GL reads the attributes and indices from
// them in place. What reads every element runs on worker threads while the
// main thread uploads: hashing the files for the provenance (from as soon
// as the file is read), decoding the images and making their mipmaps,
// checking the indices, measuring a POSITION without min and max. Textures
// are uploaded once decoded, base colour as sRGB.
//
// The world's air and free flight follow the scene's size: the fog keeps
// exp(-1) of a colour at the length of the box's diagonal, and free flight
// starts on the middle of the box's -z side, 60% of its height up and a
// tenth of the diagonal outside, looking at the centre, at a speed that
// crosses the diagonal in 30 s.
#ifndef QXCAM_VIEWER_GLTF_WORLD_H
#define QXCAM_VIEWER_GLTF_WORLD_H

#include <cstdint>
#include <memory>
#include <string>

#include "world.h"

// Loads `file` (.glb, or .gltf with its buffers and images beside it) and
// uploads it; the GL context must be current and stay so until the world
// is destroyed. What is not drawn (see gltf_layout.h), a texture whose
// image is missing or cannot be decoded, and every extension the asset
// uses are warnings: printed on stderr as "qxcam-viewer: FILE: warning:
// ..." (the first 10, then how many more) and all kept for Describe.
//
// Textures share `textureBudget` bytes of decoded pixels (RGBA, mipmaps
// included), given out in the order of the asset's textures from the sizes
// their images declare, before any is decoded: a texture past it is drawn
// without its image, and one warning names the images left out. An image
// file is read only when it starts as a PNG or JPEG and is no larger than
// the budget, and only from the asset's folder (GltfFileInFolder); each
// refusal is a warning naming the image. Loading holds at most about twice
// the budget in decoded pixels (the decoded images and GL's copies).
// Null with one line in `error` when the file cannot be read ("FILE:
// cannot read: ..."), and "FILE: cannot load the scene: <reason>" when it
// is not glTF, is cut short, names a buffer file it may not read (outside
// its folder, or larger than it declares), has a broken node tree or scene,
// has nothing that can be drawn, or GL refuses the upload.
std::unique_ptr<World> CreateGltfWorld(const std::string& file, std::uint64_t textureBudget,
                                       std::string& error);

#endif
