// The built-in world: the procedural city of city_geometry.h, laid out around a
// course (the path being flown), drawn with instanced boxes and one terrain
// grid per chunk. Each chunk is a draw item with its own box: one terrain
// draw and one instanced box draw when the frustum may see it.
#ifndef QXCAM_VIEWER_CITY_WORLD_H
#define QXCAM_VIEWER_CITY_WORLD_H

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "path_knots.h"
#include "world.h"

// Builds the city around `course` (may be empty: then there is no clearing
// and no gate) and uploads it; the GL context must be current, and stay so
// until the world is destroyed. `course` describes where the knots came
// from, for Describe. Null with a message when GL refuses the upload.
std::unique_ptr<World> CreateCityWorld(const KnotList& course,
                                       const nlohmann::ordered_json& courseInfo,
                                       std::string& error);

#endif
