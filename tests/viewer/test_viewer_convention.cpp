// The path from the library's view matrix to OpenGL, and the free-flight
// camera that writes matrices in the same convention.
#include <gtest/gtest.h>

#include <cmath>

#include "free_fly.h"
#include "gl_convention.h"

namespace {

const float kTol = 1e-5f;

// What GL computes for a mat4 uniform uploaded without transposing: the
// sixteen floats read column by column, times a column vector.
void GlTimes(const float* columnMajor, const float v[4], float out[4])
{
    for (int row = 0; row < 4; ++row) {
        out[row] = 0.0f;
        for (int col = 0; col < 4; ++col)
            out[row] += columnMajor[col * 4 + row] * v[col];
    }
}

qxMatrix4 SomeView()
{
    // A camera at (5, -2, 7) turned 30 degrees right and pitched 10 up.
    FreeFly fly;
    fly.position = qxVec3{5.0f, -2.0f, 7.0f};
    fly.yaw = 0.5235988f;
    fly.pitch = 0.1745329f;
    return FreeFlyView(fly);
}

} // namespace

TEST(GlConvention, LibraryMatrixUploadedAsIsEqualsTheRowVectorProduct)
{
    const qxMatrix4 view = SomeView();
    const qxVec3 points[] = {{0, 0, 0}, {10, 20, 30}, {-4, 1, 2.5f}};
    for (const qxVec3& p : points) {
        const float v[4] = {p.x, p.y, p.z, 1.0f};
        float gl[4];
        GlTimes(&view.m[0][0], v, gl);
        // v * V with v a row vector, straight from the row-major entries.
        for (int j = 0; j < 4; ++j) {
            const float rowVector = v[0] * view.m[0][j] + v[1] * view.m[1][j] +
                                    v[2] * view.m[2][j] + v[3] * view.m[3][j];
            EXPECT_NEAR(gl[j], rowVector, 1e-4f) << "component " << j;
        }
        const qxVec3 viaHelper = ToViewSpace(view, p);
        EXPECT_NEAR(gl[0], viaHelper.x, 1e-4f);
        EXPECT_NEAR(gl[1], viaHelper.y, 1e-4f);
        EXPECT_NEAR(gl[2], viaHelper.z, 1e-4f);
    }
}

TEST(GlConvention, ProjectionLooksAlongPlusZWithoutMirroring)
{
    const float fov = 1.0471976f; // 60 degrees
    const GlMatrix p = PerspectiveLookingAlongPlusZ(fov, 2.0f, 0.5f, 1000.0f);
    struct Case {
        const char* what;
        float view[3];
        float ndc[3];
    } cases[] = {
        {"centre at the near plane", {0, 0, 0.5f}, {0, 0, -1}},
        {"centre at the far plane", {0, 0, 1000.0f}, {0, 0, 1}},
        // tan(30 deg) * z * aspect reaches the right edge, tan(30 deg) * z the top
        {"right edge", {0.5773503f * 10 * 2, 0, 10}, {1, 0, 999}},
        {"top edge", {0, 0.5773503f * 10, 10}, {0, 1, 999}},
        {"left bottom corner", {-0.5773503f * 4 * 2, -0.5773503f * 4, 4}, {-1, -1, 999}},
    };
    for (const Case& c : cases) {
        const float v[4] = {c.view[0], c.view[1], c.view[2], 1.0f};
        float clip[4];
        GlTimes(p.m, v, clip);
        ASSERT_GT(clip[3], 0.0f) << c.what;
        for (int k = 0; k < 3; ++k) {
            if (c.ndc[k] != 999) {
                EXPECT_NEAR(clip[k] / clip[3], c.ndc[k], 1e-4f) << c.what << " axis " << k;
            }
        }
    }
    // Behind the camera w is negative: clipped, not drawn mirrored.
    const float behind[4] = {0, 0, -5, 1};
    float clip[4];
    GlTimes(p.m, behind, clip);
    EXPECT_LT(clip[3], 0.0f);
}

TEST(GlConvention, ProjectToPixelPutsRightAndUpWhereTheyBelong)
{
    const float fov = 1.0471976f;
    float x = 0, y = 0;
    ASSERT_TRUE(ProjectToPixel(qxVec3{0, 0, 10}, fov, 200, 100, x, y));
    EXPECT_NEAR(x, 100.0f, kTol);
    EXPECT_NEAR(y, 50.0f, kTol);
    ASSERT_TRUE(ProjectToPixel(qxVec3{3, 2, 10}, fov, 200, 100, x, y));
    EXPECT_GT(x, 100.0f);
    EXPECT_LT(y, 50.0f); // rows count from the top
    EXPECT_FALSE(ProjectToPixel(qxVec3{0, 0, -1}, fov, 200, 100, x, y));
}

TEST(GlConvention, FrustumTestKeepsWhatIsAheadAndDropsWhatIsNot)
{
    FreeFly fly; // looking along +z
    fly.position = qxVec3{0, 60, -400};
    const Frustum frustum = MakeFrustum(FreeFlyView(fly), 1.0471976f, 16.0f / 9.0f, 0.5f, 1000.0f);
    struct Case {
        const char* what;
        qxVec3 lo, hi;
        bool visible;
    } cases[] = {
        {"ahead", {-5, 55, -300}, {5, 65, -290}, true},
        {"around the camera", {-5, 55, -405}, {5, 65, -395}, true},
        {"behind", {-5, 55, -500}, {5, 65, -490}, false},
        {"far to the left", {-500, 55, -310}, {-400, 65, -300}, false},
        {"far to the right", {400, 55, -310}, {500, 65, -300}, false},
        {"high above", {-5, 500, -310}, {5, 600, -300}, false},
        {"beyond the far plane", {-5, 55, 700}, {5, 65, 710}, false},
        {"across the far plane", {-5, 55, 590}, {5, 65, 610}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrustumMayContain(frustum, c.lo, c.hi), c.visible) << c.what;
}

TEST(GlConvention, NearAndFarReachTheWorldAsTheCameraStands)
{
    const qxVec3 lo{-100, 0, -100}, hi{100, 50, 100};
    struct Case {
        const char* what;
        qxVec3 camera;
        double farthest; // distance to the farthest corner
    } cases[] = {
        {"at the centre", {0, 25, 0}, std::sqrt(100.0 * 100 * 2 + 25.0 * 25)},
        {"at a corner", {-100, 0, -100}, std::sqrt(200.0 * 200 * 2 + 50.0 * 50)},
        {"far outside", {1000, 25, 0}, std::sqrt(1100.0 * 1100 + 100.0 * 100 + 25.0 * 25)},
    };
    for (const Case& c : cases) {
        float nearZ = 0, farZ = 0;
        NearFarPlanes(c.camera, lo, hi, nearZ, farZ);
        EXPECT_NEAR(farZ, c.farthest * 1.01, c.farthest * 1e-5) << c.what;
        EXPECT_FLOAT_EQ(nearZ, farZ / 4096.0f) << c.what;
    }
    // A world of no size still has a depth range.
    float nearZ = 0, farZ = 0;
    NearFarPlanes(qxVec3{3, 3, 3}, qxVec3{3, 3, 3}, qxVec3{3, 3, 3}, nearZ, farZ);
    EXPECT_GT(nearZ, 0.0f);
    EXPECT_GT(farZ, nearZ);
}

TEST(GlConvention, CameraPositionUndoesTheViewMatrix)
{
    FreeFly fly;
    fly.position = qxVec3{5, -2, 7};
    fly.yaw = 0.7f;
    fly.pitch = -0.3f;
    const qxVec3 p = CameraPosition(FreeFlyView(fly));
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, -2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 7.0f, 1e-4f);
}

TEST(FreeFly, ViewFollowsTheLibraryConvention)
{
    // Unrolled, looking along +z: the identity rotation, row 3 = -position
    // (the library's own example for position (1, 2, 3)).
    FreeFly fly;
    fly.position = qxVec3{1, 2, 3};
    const qxMatrix4 v = FreeFlyView(fly);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float expected = r == c ? 1.0f : 0.0f;
            if (r == 3 && c < 3)
                expected = -(c == 0 ? 1.0f : c == 1 ? 2.0f : 3.0f);
            EXPECT_NEAR(v.m[r][c], expected, kTol) << r << "," << c;
        }
}

TEST(FreeFly, LookAlongThenForwardGivesTheDirectionBack)
{
    const qxVec3 directions[] = {{1, 0, 0}, {-0.1638f, 0.0819f, 0.9831f}, {0, -1, 1}, {-3, 2, -4}};
    for (const qxVec3& d : directions) {
        FreeFly fly;
        FreeFlyLookAlong(fly, qxVec3{7, 8, 9}, d);
        const qxVec3 f = FreeFlyForward(fly);
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_NEAR(f.x, d.x / len, 1e-4f);
        EXPECT_NEAR(f.y, d.y / len, 1e-4f);
        EXPECT_NEAR(f.z, d.z / len, 1e-4f);
        // The view maps a point ahead of the camera onto the +z axis.
        const qxVec3 ahead{7 + f.x * 10, 8 + f.y * 10, 9 + f.z * 10};
        const qxVec3 v = ToViewSpace(FreeFlyView(fly), ahead);
        EXPECT_NEAR(v.x, 0.0f, 1e-3f);
        EXPECT_NEAR(v.y, 0.0f, 1e-3f);
        EXPECT_NEAR(v.z, 10.0f, 1e-3f);
    }
}

TEST(FreeFly, MovesAlongItsAxesAndStopsShortOfStraightUp)
{
    FreeFly fly;
    fly.position = qxVec3{0, 0, 0};
    FreeFlyInput in;
    in.forward = 1;
    FreeFlyStep(fly, in, 1.0f);
    EXPECT_GT(fly.position.z, 0.0f);
    EXPECT_NEAR(fly.position.x, 0.0f, kTol);
    in = FreeFlyInput{};
    in.strafe = 1;
    const float z = fly.position.z;
    FreeFlyStep(fly, in, 1.0f);
    EXPECT_GT(fly.position.x, 0.0f); // D moves to the right, +x
    EXPECT_NEAR(fly.position.z, z, kTol);
    in = FreeFlyInput{};
    in.mouseDy = -1e6; // far more than a quarter turn up
    FreeFlyStep(fly, in, 0.0f);
    EXPECT_LT(fly.pitch, 1.5708f);
    EXPECT_GT(FreeFlyForward(fly).z, 0.0f);
}
