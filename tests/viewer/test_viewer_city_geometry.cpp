// The procedural world: enough to benchmark, and out of the flight's way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "city_geometry.h"
#include "path_knots.h"

namespace {

// A closed loop at varying heights through the middle of the world, ending
// with the closing copy of its first knot as a recorded path does.
KnotList Course()
{
    // The last point repeats the first only to give the sixth knot something to aim at; the loop
    // stops one short of it, and the closing knot is copied afterwards, which makes seven knots
    // from seven points.
    const float ring[][3] = {{0, 40, -300},   {150, 60, -150}, {300, 80, 0}, {450, 50, -150},
                             {300, 30, -300}, {150, 35, -350}, {0, 40, -300}};
    KnotList knots;
    for (std::size_t i = 0; i + 1 < std::size(ring); ++i) {
        const float* a = ring[i];
        const float* b = ring[i + 1];
        // The second vector is the step to the next point, not normalised: (150, 20, 150) for the
        // first knot.
        knots.push_back(
            KnotRecord{qxVec3{a[0], a[1], a[2]}, qxVec3{b[0] - a[0], b[1] - a[1], b[2] - a[2]}});
    }
    knots.push_back(knots.front());
    return knots;
}

// The margin widens the box on all six sides, so a point outside but nearer than that to a face
// counts as inside. A point exactly on the widened surface does not.
bool InsideBox(const BoxInstance& box, const qxVec3& p, float margin)
{
    // Into the box's own frame (yaw about +y).
    const float dx = p.x - box.center[0], dz = p.z - box.center[2];
    // At a yaw of 90 degrees c is 0 and s is 1, so an offset of 1 along the world's x becomes lx =
    // 0, lz = 1 and is measured against the box's z half size.
    const float c = std::cos(box.yaw), s = std::sin(box.yaw);
    const float lx = dx * c - dz * s;
    const float lz = dx * s + dz * c;
    return std::fabs(lx) < box.half[0] + margin &&
           std::fabs(p.y - box.center[1]) < box.half[1] + margin &&
           std::fabs(lz) < box.half[2] + margin;
}

const CityGeometry& World()
{
    // Built on the first call and shared by the tests, since building it is the costly part; const
    // keeps one test from changing it for another.
    static const CityGeometry scene = BuildCityGeometry(Course());
    return scene;
}

} // namespace

TEST(CityGeometry, HasThousandsOfTowersAndAGatePerKnot)
{
    const CityGeometry& scene = World();
    EXPECT_GE(scene.towerCount, 2000u);
    EXPECT_EQ(scene.gates.size(), Course().size() - 1); // the closing copy has no gate of its own
    // Each gate adds two pillars and a bar to the same list as the towers, so the six gates here
    // account for 18 boxes.
    EXPECT_EQ(scene.instances.size(), scene.towerCount + 3 * scene.gates.size());
    EXPECT_EQ(scene.terrain.size(), scene.chunks.size() * ChunkTerrainVertexCount(scene));
    // The index list covers one chunk, three indices a face, while the terrain vertices are stored
    // for every chunk.
    EXPECT_EQ(scene.chunkIndices.size(), 3 * ChunkTerrainFaceCount(scene));
}

TEST(CityGeometry, NothingStandsInTheWayOfTheFlight)
{
    const CityGeometry& scene = World();
    const KnotList course = Course();
    for (std::size_t k = 0; k + 1 < course.size(); ++k) {
        const qxVec3& a = course[k].position;
        const qxVec3& b = course[k + 1].position;
        // The longest segment is about 214 units, so samples lie at most about 5.4 apart and any
        // point between them is within 2.7 of one. That is less than the margin of 3, so a box
        // cannot slip between two samples. A longer course would need more steps.
        for (int s = 0; s <= 40; ++s) {
            const float t = static_cast<float>(s) / 40.0f;
            const qxVec3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
            for (const BoxInstance& box : scene.instances)
                ASSERT_FALSE(InsideBox(box, p, 3.0f))
                    << "segment " << k << " t " << t << " hits a box at " << box.center[0] << ","
                    << box.center[1] << "," << box.center[2];
        }
        // The ground near every knot lies well below it.
        for (const TerrainVertex& v : scene.terrain) {
            // Distance on the ground plane only; height is left to the check inside. A knot at
            // height 40 needs ground below 30 within this circle.
            if (std::hypot(v.position[0] - a.x, v.position[2] - a.z) < 30.0f) {
                ASSERT_LT(v.position[1], a.y - 10.0f) << "knot " << k;
            }
        }
    }
}

TEST(CityGeometry, GatesHaveTheRedPillarOnTheLeftAndTheGreenOnTheRight)
{
    const CityGeometry& scene = World();
    const KnotList course = Course();
    for (std::size_t k = 0; k < scene.gates.size(); ++k) {
        const Gate& g = scene.gates[k];
        // Counts the knots without the closing copy, so the neighbours wrap properly: gate 0 lies
        // between knots 5 and 1. Including the copy would make knot 0 its own predecessor.
        const std::size_t n = scene.gates.size();
        const qxVec3& p = course[k].position;
        const qxVec3& before = course[(k + n - 1) % n].position;
        const qxVec3& after = course[(k + 1) % n].position;
        // For gate 0 this is (0, 0, 200), from (150, -350) to (150, -150) in x and z, which makes
        // right (200, 0), that is +x.
        const qxVec3 d{after.x - before.x, 0.0f, after.z - before.z};
        // right = up x the way through the gate, in this left-handed world
        const float rx = d.z, rz = -d.x;
        // A dot product with the right vector, which is not normalised, so the sign tells the side
        // but the size is no distance.
        const float left =
            (g.leftPillar.center[0] - p.x) * rx + (g.leftPillar.center[2] - p.z) * rz;
        const float right =
            (g.rightPillar.center[0] - p.x) * rx + (g.rightPillar.center[2] - p.z) * rz;
        EXPECT_LT(left, 0.0f) << k;
        EXPECT_GT(right, 0.0f) << k;
        EXPECT_GT(g.leftPillar.color[0], g.leftPillar.color[1] + 0.5f);
        EXPECT_GT(g.rightPillar.color[1], g.rightPillar.color[0] + 0.5f);
        // The bar spans the knot above it.
        EXPECT_GT(g.bar.center[1], p.y);
    }
}

TEST(CityGeometry, ChunkBoundsHoldTheirTerrainAndBoxes)
{
    const CityGeometry& scene = World();
    const uint32_t perChunk = ChunkTerrainVertexCount(scene);
    for (const CityChunk& c : scene.chunks) {
        for (uint32_t i = 0; i < perChunk; ++i) {
            // Each chunk's vertices are one run of equal length in the shared array, beginning at
            // its own first vertex.
            const TerrainVertex& v = scene.terrain[c.firstTerrainVertex + i];
            ASSERT_GE(v.position[1], c.boundsMin.y);
            ASSERT_LE(v.position[1], c.boundsMax.y);
            ASSERT_GE(v.position[0], c.boundsMin.x);
            ASSERT_LE(v.position[2], c.boundsMax.z);
        }
        for (uint32_t i = 0; i < c.instanceCount; ++i) {
            const BoxInstance& b = scene.instances[c.firstInstance + i];
            // Yaw turns a box about the vertical, so its top and bottom are the centre plus and
            // minus the half height whatever the angle.
            ASSERT_LE(b.center[1] + b.half[1], c.boundsMax.y);
            ASSERT_GE(b.center[1] - b.half[1], c.boundsMin.y);
            // Sideways only the centre is held to the bounds, so a box reaching over the chunk's
            // edge still passes.
            ASSERT_GE(b.center[0], c.boundsMin.x);
            ASSERT_LE(b.center[0], c.boundsMax.x);
        }
    }
}

TEST(CityGeometry, TheSameCourseGivesTheSameWorld)
{
    // Built afresh, because World() would hand back the same object and the comparison would prove
    // nothing.
    const CityGeometry again = BuildCityGeometry(Course());
    const CityGeometry& scene = World();
    // Has to stop the test on a mismatch, or the loop could index past the end of the shorter
    // list.
    ASSERT_EQ(again.instances.size(), scene.instances.size());
    // Bytes are compared, not values, so the order of the boxes and every last bit of their floats
    // must repeat.
    for (std::size_t i = 0; i < scene.instances.size(); ++i)
        ASSERT_EQ(std::memcmp(&again.instances[i], &scene.instances[i], sizeof(BoxInstance)), 0)
            << i;
}
