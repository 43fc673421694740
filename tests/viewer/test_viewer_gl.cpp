// The viewer's GL pieces on an offscreen context: which faces a world's
// triangles show, and how GL errors reach a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl_context.h"
#include "gl_convention.h"
#include "gl_surface.h"
#include "shaders.h"
#include "world.h"

namespace {

const char* const kFlatVertex = "#version 330 core\n"
                                "layout(location = 0) in vec3 aPos;\n"
                                "uniform mat4 uView;\n"
                                "uniform mat4 uProj;\n"
                                "void main() { gl_Position = uProj * uView * vec4(aPos, 1.0); }\n";
const char* const kFlatFragment = "#version 330 core\n"
                                  "out vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

class GlTest : public testing::Test {
  protected:
    void SetUp() override
    {
        std::string error;
        context_ = CreateHeadlessContext(true, error);
        ASSERT_TRUE(context_) << error;
        ASSERT_TRUE(CreateFrameTarget(target_, 32, 32, 0, error)) << error;
    }

    // Draws the triangle a, b, c (world space) in red on black, seen from
    // the origin along +z with back faces culled, and tells whether the
    // middle of the frame turned red.
    bool DrawnFacingTheCamera(const qxVec3 (&corners)[3], Winding front)
    {
        std::string error;
        const GlProgram program = BuildProgram(kFlatVertex, kFlatFragment, error);
        EXPECT_TRUE(program) << error;
        const qxMatrix4 view =
            ViewFromBasis(qxVec3{0, 0, 0}, qxVec3{1, 0, 0}, qxVec3{0, 1, 0}, qxVec3{0, 0, 1});
        const GlMatrix projection = PerspectiveLookingAlongPlusZ(1.0f, 1.0f, 0.1f, 100.0f);
        const GlVertexArray vao = MakeVertexArray();
        const GlBuffer vbo = MakeBuffer();
        glBindVertexArray(vao.get());
        glBindBuffer(GL_ARRAY_BUFFER, vbo.get());
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(qxVec3), nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo.get());
        glViewport(0, 0, 32, 32);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        UseFrontFace(front);
        glUseProgram(program.get());
        glUniformMatrix4fv(glGetUniformLocation(program.get(), "uView"), 1, GL_FALSE,
                           &view.m[0][0]);
        glUniformMatrix4fv(glGetUniformLocation(program.get(), "uProj"), 1, GL_FALSE, projection.m);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        unsigned char pixel[4] = {0, 0, 0, 0};
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glBindVertexArray(0);
        EXPECT_TRUE(CheckGlErrors(*context_, "while drawing", error)) << error;
        return pixel[0] > 200;
    }

    std::unique_ptr<GlContext> context_;
    FrameTarget target_;
};

} // namespace

TEST_F(GlTest, RightHandedFrontFacesStayFrontFacesOnceZIsMirrored)
{
    // A glTF triangle in front of a glTF camera at the origin looking along
    // -z, counter-clockwise as that camera sees it, its normal towards it.
    const qxVec3 gltf[3] = {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}};
    const qxVec3 gltfNormal{0, 0, 1};
    const qxVec3 mirrored[3] = {FromRightHanded(gltf[0]), FromRightHanded(gltf[1]),
                                FromRightHanded(gltf[2])};
    EXPECT_TRUE(DrawnFacingTheCamera(mirrored, FrontFaceFor(1.0)))
        << "its front still faces the camera, counter-clockwise";
    const qxVec3 reversed[3] = {mirrored[0], mirrored[2], mirrored[1]};
    EXPECT_FALSE(DrawnFacingTheCamera(reversed, FrontFaceFor(1.0))) << "a back face is culled";

    // The edges' cross product no longer gives the normal; FrontNormal does,
    // and it is the file's normal mirrored.
    const qxVec3 n = FrontNormal(mirrored[0], mirrored[1], mirrored[2]);
    const qxVec3 expected = FromRightHanded(gltfNormal);
    EXPECT_NEAR(n.x, expected.x, 1e-6f);
    EXPECT_NEAR(n.y, expected.y, 1e-6f);
    EXPECT_NEAR(n.z, expected.z, 1e-6f);

    // A node that mirrors (here x, determinant -1) does flip the winding.
    const qxVec3 flipped[3] = {{-mirrored[0].x, mirrored[0].y, mirrored[0].z},
                               {-mirrored[1].x, mirrored[1].y, mirrored[1].z},
                               {-mirrored[2].x, mirrored[2].y, mirrored[2].z}};
    EXPECT_EQ(FrontFaceFor(-1.0), Winding::Clockwise);
    EXPECT_TRUE(DrawnFacingTheCamera(flipped, FrontFaceFor(-1.0)));
    EXPECT_FALSE(DrawnFacingTheCamera(flipped, FrontFaceFor(1.0)));
}

TEST_F(GlTest, GlErrorsAreFoundAndACleanContextReportsNone)
{
    std::string error;
    EXPECT_TRUE(CheckGlErrors(*context_, "at the start", error)) << error;
    glBindBuffer(GL_ARRAY_BUFFER, 123456); // never generated: an error in a core context
    EXPECT_FALSE(CheckGlErrors(*context_, "after the bad bind", error));
    EXPECT_NE(error.find("GL_INVALID_OPERATION"), std::string::npos) << error;
    EXPECT_NE(error.find("after the bad bind"), std::string::npos) << error;
    if (context_->debugOutput) {
        EXPECT_NE(error.find("1 debug message of type error"), std::string::npos) << error;
    }
    // Taken once: the next check is clean again.
    EXPECT_TRUE(CheckGlErrors(*context_, "later", error)) << error;
}

TEST_F(GlTest, TheFrameTargetHonoursTheSampleCountOrRefusesIt)
{
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    ASSERT_GE(most, 4) << "GL 3.3 offers at least 4 samples";
    std::string error;
    FrameTarget target;
    ASSERT_TRUE(CreateFrameTarget(target, 16, 16, 0, error)) << error;
    EXPECT_EQ(target.samples, 0);
    ASSERT_TRUE(CreateFrameTarget(target, 16, 16, most, error)) << error;
    EXPECT_EQ(target.samples, most);
    // Below the most, a count is made exactly or refused with the count the
    // driver would make instead; never changed without a word.
    for (int n = 2; n < most; ++n) {
        if (CreateFrameTarget(target, 16, 16, n, error)) {
            EXPECT_EQ(target.samples, n);
        } else {
            EXPECT_NE(error.find("samples per pixel for it; ask for"), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(CreateFrameTarget(target, 16, 16, most + 1, error));
    EXPECT_NE(error.find("at most " + std::to_string(most)), std::string::npos) << error;
}
