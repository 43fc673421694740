// The city's geometry: a terrain of hills with mountains at its rim, a few
// thousand towers, and a gate at every knot of the course it is laid out
// around. Built on the CPU once; city_world.cpp uploads and draws it.
//
// The world is cut into square chunks, each one draw call of terrain and one
// instanced draw call of boxes, so that chunks outside the view can be
// skipped and every frame's vertex, face and draw-call counts are known.
#ifndef QXCAM_VIEWER_CITY_GEOMETRY_H
#define QXCAM_VIEWER_CITY_GEOMETRY_H

#include <cstdint>
#include <vector>

#include "path_knots.h"
#include "qxCam.h"

// One box: a tower or a part of a gate. Rotated by yaw about +y.
struct BoxInstance {
    float center[3];
    float yaw;
    float half[3];
    float kind; // 0 a tower (lit windows), 1 a plain painted box
    float color[4];
};

struct TerrainVertex {
    float position[3];
    float normal[3];
};

struct CityChunk {
    qxVec3 boundsMin;
    qxVec3 boundsMax;
    uint32_t firstTerrainVertex;
    uint32_t firstInstance;
    uint32_t instanceCount;
};

// The three boxes of the gate at one knot, square to the line from the knot
// before to the knot after: the left pillar is painted red,
// the right one green (port and starboard), the bar across the top yellow.
struct Gate {
    BoxInstance leftPillar;
    BoxInstance rightPillar;
    BoxInstance bar;
};

struct CityGeometry {
    int chunksPerSide = 0;
    int cellsPerChunk = 0;
    std::vector<TerrainVertex> terrain; // (cellsPerChunk + 1)^2 vertices per chunk
    std::vector<uint32_t> chunkIndices; // triangle list of one chunk
    std::vector<BoxInstance> instances; // sorted by chunk
    std::vector<CityChunk> chunks;
    std::vector<Gate> gates; // one per distinct knot of the course
    uint32_t towerCount = 0;
};

// Builds the world around `course` (the knots of a path, the closing copy
// included or not; may be empty, then there is no clearing for the flight
// and no gate). Its layout (centre, extent, towers) is made for paths like
// the sample flight's.
CityGeometry BuildCityGeometry(const KnotList& course);

// Vertices and faces of one chunk's terrain and of one box.
uint32_t ChunkTerrainVertexCount(const CityGeometry& scene);
uint32_t ChunkTerrainFaceCount(const CityGeometry& scene);
const uint32_t kBoxVertices = 24;
const uint32_t kBoxFaces = 12;

// Half the width of a gate: the distance from a knot to a pillar's centre.
const float kGateHalfWidth = 22.0f;

#endif
