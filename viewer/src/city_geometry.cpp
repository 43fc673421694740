/*
 * Lays out the city on the CPU from a fixed seed: a hilly height field with a mountain rim,
 * towers, and gates, shaped by the course that runs through them. The course becomes a closed
 * polyline first, because terrain heights, tower placement and gate footings all depend on it.
 * Heights are sampled over the whole grid and copied into per-chunk vertices; boxes are gathered
 * in one list, then sorted into chunks. The chunk order, along x and then row by row in z, is
 * shared by the terrain loop and ChunkOf and must stay the same in both.
 */
#include "city_geometry.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace {

const float kWorldMinX = -600.0f;
const float kWorldMinZ = -900.0f;
const float kWorldSize = 1600.0f;
const int kChunksPerSide = 8;
// With 8 chunks of 32 cells over 1600 units, a chunk is 200 units wide and a cell 6.25.
const int kCellsPerChunk = 32;
const float kCenterX = 210.0f;
const float kCenterZ = -105.0f;
// Feeds the hills, the rim (as kSeed + 7) and the tower placement, so changing it changes all
// three.
const uint32_t kSeed = 20261222u;

// The course as a dense polyline: points on a Catmull-Rom curve through the
// knots, close to the camera's own curve.
struct Corridor {
    // 16 points per knot and a closing copy of the first, so 16n + 1 for n knots; empty when there
    // are fewer than two knots.
    std::vector<qxVec3> points;
};

qxVec3 CatmullRom(const qxVec3& a, const qxVec3& b, const qxVec3& c, const qxVec3& d, float t)
{
    // A cubic that gives p1 at t = 0 and p2 at t = 1; p0 and p3 only bend it, the slope on leaving
    // p1 being (p2 - p0) / 2. For 0, 0, 10, 10 and t = 0.5 it gives 5.
    auto axis = [t](float p0, float p1, float p2, float p3) {
        const float t2 = t * t;
        const float t3 = t2 * t;
        return 0.5f * (2.0f * p1 + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                       (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
    };
    return qxVec3{axis(a.x, b.x, c.x, d.x), axis(a.y, b.y, c.y, d.y), axis(a.z, b.z, c.z, d.z)};
}

// The distinct knots of a course: a recorded loop ends with a copy of its
// first knot.
KnotList DistinctKnots(const KnotList& course)
{
    KnotList knots = course;
    if (knots.size() >= 2) {
        const qxVec3& a = knots.front().position;
        const qxVec3& b = knots.back().position;
        // Exact equality catches only a true copy; a last knot merely close to the first stays and
        // gets its own gate. A copy left in would put two gates at one place.
        if (a.x == b.x && a.y == b.y && a.z == b.z)
            knots.pop_back();
    }
    return knots;
}

Corridor MakeCorridor(const KnotList& knots)
{
    Corridor corridor;
    const std::size_t n = knots.size();
    if (n < 2)
        return corridor;
    const int steps = 16;
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before taking 1 away keeps the unsigned index from wrapping below zero at i =
        // 0. The indices run round the end, so the curve is closed without a special case.
        const qxVec3& a = knots[(i + n - 1) % n].position;
        const qxVec3& b = knots[i].position;
        const qxVec3& c = knots[(i + 1) % n].position;
        const qxVec3& d = knots[(i + 2) % n].position;
        // Stops short of t = 1, since that point is the next span's t = 0 and would be stored
        // twice.
        for (int s = 0; s < steps; ++s)
            corridor.points.push_back(
                CatmullRom(a, b, c, d, static_cast<float>(s) / static_cast<float>(steps)));
    }
    corridor.points.push_back(corridor.points.front());
    return corridor;
}

// Horizontal distance from (x, z) to the corridor, and the flight's height
// at the nearest point. A huge distance when there is no corridor.
void CorridorDistance(const Corridor& corridor, float x, float z, float& distance, float& height)
{
    distance = 1e9f;
    height = 0.0f;
    // Written as i + 1 < size() because size() - 1 would wrap to a huge number on an empty
    // corridor.
    for (std::size_t i = 0; i + 1 < corridor.points.size(); ++i) {
        const qxVec3& a = corridor.points[i];
        const qxVec3& b = corridor.points[i + 1];
        const float ex = b.x - a.x;
        const float ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        // Projects the point on the segment; a segment with no horizontal length uses its start
        // instead of dividing by zero. For a segment from (0, 0) to (10, 0) and the point (4, 3),
        // t is 0.4 and the distance 3; with heights 20 and 30 at the ends, the flight there is at
        // 24.
        float t = len2 > 0.0f ? ((x - a.x) * ex + (z - a.z) * ez) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = a.x + ex * t - x;
        const float pz = a.z + ez * t - z;
        const float d = std::sqrt(px * px + pz * pz);
        if (d < distance) {
            distance = d;
            height = a.y + (b.y - a.y) * t;
        }
    }
}

float SmoothStep(float edge0, float edge1, float x)
{
    // The edges must differ, or this divides by zero. Halfway between them the result is 0.5, and
    // the slope is zero at both ends, so blends made with it show no crease.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float TerrainHeight(const Corridor& corridor, float x, float z)
{
    float h = 58.0f * FractalNoise(x / 260.0f, z / 260.0f, 5, kSeed) - 14.0f;
    const float r = std::hypot(x - kCenterX, z - kCenterZ);
    // The mountains are absent within 480 units of the centre, at half strength at 630 and at full
    // strength from 780 on.
    const float rim = SmoothStep(480.0f, 780.0f, r);
    h += rim * (60.0f + 170.0f * FractalNoise(x / 140.0f, z / 140.0f, 5, kSeed + 7u));
    float distance, flight;
    CorridorDistance(corridor, x, z, distance, flight);
    // CorridorDistance leaves 1e9 when there is no corridor; its height of 0 must then not be used
    // as a limit.
    if (distance < 1e8f) {
        // Keep the ground well below the flight near the course.
        const float limit = flight - 22.0f;
        // Within 45 units the limit holds in full, beyond 150 the hills are untouched. At 97.5
        // units open is 0.5, so a hill of 50 under a limit of 20 comes out at 35. Ground already
        // below the limit is not raised.
        const float open = SmoothStep(45.0f, 150.0f, distance);
        h = std::min(h, limit) * (1.0f - open) + h * open;
    }
    return h;
}

void SetBox(BoxInstance& box, const qxVec3& center, float yaw, const qxVec3& half, float kind,
            float r, float g, float b)
{
    box.center[0] = center.x;
    box.center[1] = center.y;
    box.center[2] = center.z;
    box.yaw = yaw;
    box.half[0] = half.x;
    box.half[1] = half.y;
    box.half[2] = half.z;
    box.kind = kind;
    box.color[0] = r;
    box.color[1] = g;
    box.color[2] = b;
    box.color[3] = 1.0f;
}

// The gate at a knot stands across the flight: square to the line from the
// knot before to the knot after, the way the curve passes through.
Gate MakeGate(const Corridor& corridor, const qxVec3& previous, const qxVec3& p, const qxVec3& next)
{
    // Yaw is measured from +z towards +x, so (cos, -sin) points to the right of the flight. Flying
    // along +z gives yaw 0 and right = +x, which puts the left pillar at p.x - 22.
    const float yaw = std::atan2(next.x - previous.x, next.z - previous.z);
    const float rx = std::cos(yaw);
    const float rz = -std::sin(yaw);
    const float top = p.y + 14.0f;
    Gate gate;
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        const float x = p.x + rx * kGateHalfWidth * s;
        const float z = p.z + rz * kGateHalfWidth * s;
        // Each pillar takes the ground at its own centre and starts 4 units below it, so that a
        // slope does not leave a gap under its base. The two pillars can therefore differ in
        // length.
        const float ground = TerrainHeight(corridor, x, z) - 4.0f;
        // The minimum keeps the box from turning inside out where the ground reaches above the
        // gate's top.
        const float halfHeight = std::max((top - ground) * 0.5f, 1.0f);
        BoxInstance& pillar = side == 0 ? gate.leftPillar : gate.rightPillar;
        if (side == 0)
            SetBox(pillar, qxVec3{x, ground + halfHeight, z}, yaw, qxVec3{2.5f, halfHeight, 2.5f},
                   1.0f, 0.86f, 0.10f, 0.08f);
        else
            SetBox(pillar, qxVec3{x, ground + halfHeight, z}, yaw, qxVec3{2.5f, halfHeight, 2.5f},
                   1.0f, 0.08f, 0.72f, 0.16f);
    }
    // The centre is one half-height above the pillars' top, so the bar rests on them; the added
    // 2.5 is a pillar's half width and makes the ends flush with their outer sides.
    SetBox(gate.bar, qxVec3{p.x, top + 1.8f, p.z}, yaw, qxVec3{kGateHalfWidth + 2.5f, 1.8f, 2.5f},
           1.0f, 0.96f, 0.80f, 0.22f);
    return gate;
}

int ChunkOf(float x, float z)
{
    const float cell = kWorldSize / static_cast<float>(kChunksPerSide);
    // For (210, -105): 810 / 200 floors to column 4 and 795 / 200 to row 3, which is chunk 28. The
    // clamp gives a box outside the world to the nearest edge chunk, so the index is always valid.
    int cx = static_cast<int>(std::floor((x - kWorldMinX) / cell));
    int cz = static_cast<int>(std::floor((z - kWorldMinZ) / cell));
    cx = std::clamp(cx, 0, kChunksPerSide - 1);
    cz = std::clamp(cz, 0, kChunksPerSide - 1);
    return cz * kChunksPerSide + cx;
}

void PlaceTowers(const Corridor& corridor, std::vector<BoxInstance>& towers)
{
    // All towers draw from this one sequence, so the order and number of draws are part of the
    // layout. A lot rejected for the flight skips its two colour draws, so another course can also
    // change towers far away from it.
    Rng rng = MakeRng(kSeed);
    const float spacing = 16.0f;
    for (float z = -620.0f; z < 420.0f; z += spacing) {
        for (float x = -300.0f; x < 720.0f; x += spacing) {
            if (NextFloat(rng, 0.0f, 1.0f) < 0.12f)
                continue; // a gap in the blocks
            const float cx = x + NextFloat(rng, -4.0f, 4.0f);
            const float cz = z + NextFloat(rng, -4.0f, 4.0f);
            const float halfX = NextFloat(rng, 2.5f, 6.5f);
            const float halfZ = NextFloat(rng, 2.5f, 6.5f);
            const float r = std::hypot(cx - kCenterX, cz - kCenterZ);
            // The height limit falls off from 140 at the centre to about 70 at 360 units and
            // towards 30 far out.
            const float tallest = 30.0f + 110.0f * std::exp(-(r * r) / (360.0f * 360.0f));
            const float u = NextFloat(rng, 0.0f, 1.0f);
            // Squaring u favours low towers: u = 0.5 gives 0.4375 of the limit, about 61 units at
            // the centre. No tower is below a quarter of it.
            const float height = tallest * (0.25f + 0.75f * u * u);
            const float ground = TerrainHeight(corridor, cx, cz);
            float distance, flight;
            CorridorDistance(corridor, cx, cz, distance, flight);
            const float reach = std::hypot(halfX, halfZ);
            // The reach is the footprint's half diagonal, so the 30 units are kept from its
            // corners too. A tower nearer than that stays only if its roof is more than 16 units
            // below the flight. Without a corridor the distance is 1e9 and every tower is clear.
            const bool clear = distance > reach + 30.0f;
            const bool below = ground + height < flight - 16.0f;
            if (!clear && !below)
                continue;
            const float tone = NextFloat(rng, 0.0f, 1.0f);
            const float shade = NextFloat(rng, 0.75f, 1.05f);
            float cr, cg, cb;
            if (tone < 0.45f) { // concrete
                cr = 0.62f, cg = 0.62f, cb = 0.64f;
            } else if (tone < 0.75f) { // sandstone
                cr = 0.74f, cg = 0.64f, cb = 0.50f;
            } else if (tone < 0.92f) { // blue glass
                cr = 0.40f, cg = 0.52f, cb = 0.66f;
            } else { // dark steel
                cr = 0.30f, cg = 0.32f, cb = 0.36f;
            }
            BoxInstance box;
            // The box is lengthened by 3 units downwards: its base is at ground - 3 while its roof
            // stays at ground + height, the value tested against the flight.
            SetBox(box, qxVec3{cx, ground - 3.0f + (height + 3.0f) * 0.5f, cz}, 0.0f,
                   qxVec3{halfX, (height + 3.0f) * 0.5f, halfZ}, 0.0f, cr * shade, cg * shade,
                   cb * shade);
            towers.push_back(box);
        }
    }
}

void Grow(CityChunk& chunk, const qxVec3& lo, const qxVec3& hi)
{
    chunk.boundsMin.x = std::min(chunk.boundsMin.x, lo.x);
    chunk.boundsMin.y = std::min(chunk.boundsMin.y, lo.y);
    chunk.boundsMin.z = std::min(chunk.boundsMin.z, lo.z);
    chunk.boundsMax.x = std::max(chunk.boundsMax.x, hi.x);
    chunk.boundsMax.y = std::max(chunk.boundsMax.y, hi.y);
    chunk.boundsMax.z = std::max(chunk.boundsMax.z, hi.z);
}

} // namespace

uint32_t ChunkTerrainVertexCount(const CityGeometry& scene)
{
    const uint32_t side = static_cast<uint32_t>(scene.cellsPerChunk) + 1u;
    return side * side;
}

uint32_t ChunkTerrainFaceCount(const CityGeometry& scene)
{
    const uint32_t cells = static_cast<uint32_t>(scene.cellsPerChunk);
    return cells * cells * 2u;
}

CityGeometry BuildCityGeometry(const KnotList& course)
{
    CityGeometry scene;
    scene.chunksPerSide = kChunksPerSide;
    scene.cellsPerChunk = kCellsPerChunk;
    const KnotList knots = DistinctKnots(course);
    const Corridor corridor = MakeCorridor(knots);

    // Heights on the whole grid first, so that normals can use neighbours.
    const int cells = kChunksPerSide * kCellsPerChunk;
    const int side = cells + 1;
    const float cell = kWorldSize / static_cast<float>(cells);
    std::vector<float> heights(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            heights[static_cast<std::size_t>(j * side + i)] =
                TerrainHeight(corridor, kWorldMinX + static_cast<float>(i) * cell,
                              kWorldMinZ + static_cast<float>(j) * cell);
    auto heightAt = [&](int i, int j) {
        i = std::clamp(i, 0, cells);
        j = std::clamp(j, 0, cells);
        return heights[static_cast<std::size_t>(j * side + i)];
    };

    const int chunkSide = kCellsPerChunk + 1;
    for (int cz = 0; cz < kChunksPerSide; ++cz) {
        for (int cx = 0; cx < kChunksPerSide; ++cx) {
            // Its two instance fields stay unset until the boxes are sorted below.
            CityChunk chunk;
            chunk.firstTerrainVertex = static_cast<uint32_t>(scene.terrain.size());
            // Inside out on purpose, so that the first point given to Grow sets both corners.
            chunk.boundsMin = qxVec3{1e9f, 1e9f, 1e9f};
            chunk.boundsMax = qxVec3{-1e9f, -1e9f, -1e9f};
            for (int j = 0; j < chunkSide; ++j) {
                for (int i = 0; i < chunkSide; ++i) {
                    // i runs to 32 inclusive, so neighbouring chunks each hold a copy of their
                    // common edge. Both copies read the same grid heights, and so agree in
                    // position and normal and show no seam.
                    const int gi = cx * kCellsPerChunk + i;
                    const int gj = cz * kCellsPerChunk + j;
                    TerrainVertex v;
                    v.position[0] = kWorldMinX + static_cast<float>(gi) * cell;
                    v.position[1] = heightAt(gi, gj);
                    v.position[2] = kWorldMinZ + static_cast<float>(gj) * cell;
                    // The height differences across two cells, with 2 * cell as y, give the upward
                    // normal of the surface. Ground that rises towards +x gets a negative nx,
                    // leaning back from the slope.
                    const float nx = heightAt(gi - 1, gj) - heightAt(gi + 1, gj);
                    const float nz = heightAt(gi, gj - 1) - heightAt(gi, gj + 1);
                    const float ny = 2.0f * cell;
                    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                    v.normal[0] = nx / len;
                    v.normal[1] = ny / len;
                    v.normal[2] = nz / len;
                    scene.terrain.push_back(v);
                    const qxVec3 p{v.position[0], v.position[1], v.position[2]};
                    Grow(chunk, p, p);
                }
            }
            scene.chunks.push_back(chunk);
        }
    }
    for (int j = 0; j < kCellsPerChunk; ++j) {
        for (int i = 0; i < kCellsPerChunk; ++i) {
            // Indices count from the chunk's own first vertex, so one list serves all chunks once
            // firstTerrainVertex is added. The first cell uses 0, 1, 33 and 34.
            const uint32_t a = static_cast<uint32_t>(j * chunkSide + i);
            const uint32_t b = a + 1u;
            const uint32_t c = a + static_cast<uint32_t>(chunkSide);
            const uint32_t d = c + 1u;
            // Counter-clockwise on screen seen from above: the view keeps the
            // left-handed world's x to the right and z away from the viewer.
            const uint32_t quad[6] = {a, b, c, b, d, c};
            scene.chunkIndices.insert(scene.chunkIndices.end(), quad, quad + 6);
        }
    }

    std::vector<BoxInstance> boxes;
    PlaceTowers(corridor, boxes);
    // Taken before the gates join the list, so that it counts towers only.
    scene.towerCount = static_cast<uint32_t>(boxes.size());
    // A single knot has no direction to stand across, so it gets no gate.
    for (std::size_t k = 0; k < knots.size() && knots.size() >= 2; ++k) {
        const std::size_t n = knots.size();
        Gate gate = MakeGate(corridor, knots[(k + n - 1) % n].position, knots[k].position,
                             knots[(k + 1) % n].position);
        scene.gates.push_back(gate);
        boxes.push_back(gate.leftPillar);
        boxes.push_back(gate.rightPillar);
        boxes.push_back(gate.bar);
    }

    // Sort the boxes by chunk (stable, so the order inside a chunk is fixed).
    std::vector<std::vector<BoxInstance>> perChunk(scene.chunks.size());
    // Only the centre decides, so a box may stick out of its chunk; the bounds are widened for
    // that below.
    for (const BoxInstance& box : boxes)
        perChunk[static_cast<std::size_t>(ChunkOf(box.center[0], box.center[2]))].push_back(box);
    for (std::size_t c = 0; c < perChunk.size(); ++c) {
        CityChunk& chunk = scene.chunks[c];
        chunk.firstInstance = static_cast<uint32_t>(scene.instances.size());
        chunk.instanceCount = static_cast<uint32_t>(perChunk[c].size());
        for (const BoxInstance& box : perChunk[c]) {
            // The half diagonal covers the box at any yaw. Without this widening, a chunk could be
            // skipped while one of its towers or gates is still in view.
            const float reach = std::hypot(box.half[0], box.half[2]);
            Grow(chunk,
                 qxVec3{box.center[0] - reach, box.center[1] - box.half[1], box.center[2] - reach},
                 qxVec3{box.center[0] + reach, box.center[1] + box.half[1], box.center[2] + reach});
            scene.instances.push_back(box);
        }
    }
    return scene;
}
