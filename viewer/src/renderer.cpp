/*
 * Uploads a scene to OpenGL once and then draws it each frame as a sky, terrain chunks and
 * instanced boxes. CreateRenderer builds the programs, sets their constant uniforms and fills
 * static buffers; DrawScene tests each chunk against the view once and uses the answer for both
 * terrain and boxes. The Renderer carries the handles between the calls and points to the caller's
 * Scene, which must outlive it and keep its chunks as uploaded. All three public functions need
 * the GL context current.
 */
#include "renderer.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "gl_convention.h"
#include "shaders.h"

namespace {

const float kFogColor[3] = {0.74f, 0.80f, 0.86f};
const float kFogDensity = 0.0021f;

// Towards the sun: low in the south-west, behind the start of the flight.
void SunDirection(float out[3])
{
    // The length is about 0.9975, so the unit vector comes out near (-0.451, 0.551, -0.702).
    const float d[3] = {-0.45f, 0.55f, -0.70f};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = d[i] / len;
}

// The layout is read through offsetof in CreateRenderer: position feeds attribute 0 and normal
// attribute 1, as for the terrain.
struct MeshVertex {
    float position[3];
    float normal[3];
};

// A cube from -1 to 1, four vertices per face so that each face has its own
// normal; triangles counter-clockwise on screen seen from outside.
void MakeCube(std::vector<MeshVertex>& vertices, std::vector<unsigned short>& indices)
{
    const float normals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                 {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const auto& n : normals) {
        // Two axes across the face.
        float u[3] = {0.0f, 0.0f, 0.0f};
        float v[3] = {0.0f, 0.0f, 0.0f};
        // u and v are the two axes the normal does not use, both positive, so opposite faces share
        // the same pair and their winding differs. The flip test below settles that.
        if (n[0] != 0.0f) {
            u[0] = 0, u[1] = 0, u[2] = 1;
            v[0] = 0, v[1] = 1, v[2] = 0;
        } else if (n[1] != 0.0f) {
            u[0] = 1, u[1] = 0, u[2] = 0;
            v[0] = 0, v[1] = 0, v[2] = 1;
        } else {
            u[0] = 1, u[1] = 0, u[2] = 0;
            v[0] = 0, v[1] = 1, v[2] = 0;
        }
        // Taken before the four corners are pushed, so it is the index of this face's first
        // vertex: 0, 4, 8 and so on up to 20.
        const unsigned short base = static_cast<unsigned short>(vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            MeshVertex mv;
            for (int k = 0; k < 3; ++k) {
                // The normal doubles as the face's centre. For +x and corner (-1, -1) this gives
                // (1, 0, 0) + (0, 0, -1) + (0, -1, 0) = (1, -1, -1).
                mv.position[k] = n[k] + u[k] * c[0] + v[k] * c[1];
                mv.normal[k] = n[k];
            }
            vertices.push_back(mv);
        }
        // In this left-handed world a triangle is counter-clockwise on screen
        // when the cross product of its edges points away from the viewer,
        // that is against the outward normal.
        const float cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                u[0] * v[1] - u[1] * v[0]};
        // For the x faces u cross v is (-1, 0, 0): the product with +x is -1, so the order is
        // kept, and with -x it is 1, so it is flipped. In all, -x, -y and +z are flipped. A wrong
        // winding would make back-face culling remove the outside of the cube.
        const bool flip = cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] > 0.0f;
        const unsigned short a = base, b = static_cast<unsigned short>(base + 1),
                             c = static_cast<unsigned short>(base + 2),
                             d = static_cast<unsigned short>(base + 3);
        const unsigned short quad[6] = {a, b, c, a, c, d};
        const unsigned short flipped[6] = {a, c, b, a, d, c};
        const unsigned short* q = flip ? flipped : quad;
        indices.insert(indices.end(), q, q + 6);
    }
}

// The vertex array and the buffer must be bound before the call, because GL stores both the
// pointer and the buffer bound at that moment in the vertex array. With a buffer bound, the
// pointer argument is a byte offset into it.
void VertexAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset)
{
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

// Gives a lit, fogged program (terrain or boxes) its constant uniforms and
// finds the others. GL keeps uniform values with the program, so they hold
// for every later draw with it.
ShadedUniforms SetUpShadedProgram(GLuint program, const float sun[3])
{
    // glUniform calls act on the program in use, so this must come first. A uniform the program
    // lacks has location -1, which GL ignores when it is set.
    glUseProgram(program);
    glUniform3fv(glGetUniformLocation(program, "uSunDir"), 1, sun);
    glUniform3fv(glGetUniformLocation(program, "uFogColor"), 1, kFogColor);
    glUniform1f(glGetUniformLocation(program, "uFogDensity"), kFogDensity);
    ShadedUniforms u;
    u.view = glGetUniformLocation(program, "uView");
    u.projection = glGetUniformLocation(program, "uProj");
    u.cameraPosition = glGetUniformLocation(program, "uCameraPos");
    return u;
}

SkyUniforms SetUpSkyProgram(GLuint program, const float sun[3])
{
    glUseProgram(program);
    glUniform3fv(glGetUniformLocation(program, "uSunDir"), 1, sun);
    glUniform3fv(glGetUniformLocation(program, "uFogColor"), 1, kFogColor);
    SkyUniforms u;
    u.view = glGetUniformLocation(program, "uView");
    u.tanHalfFov = glGetUniformLocation(program, "uTanHalfFov");
    return u;
}

void SetShading(GLuint program, const ShadedUniforms& u, const qxMatrix4& view,
                const GlMatrix& projection, const float camera[3])
{
    glUseProgram(program);
    // The library's row-major, row-vector matrix read column by column is its
    // transpose: the column-vector view matrix GL expects (see gl_convention.h).
    glUniformMatrix4fv(u.view, 1, GL_FALSE, &view.m[0][0]);
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, projection.m);
    glUniform3fv(u.cameraPosition, 1, camera);
}

} // namespace

bool CreateRenderer(Renderer& r, const Scene& scene, std::string& error)
{
    // Only the address is kept. DrawScene reads the chunk list through it in every frame.
    r.scene = &scene;
    // Each program is built only if the one before it succeeded, so testing the last handle covers
    // all three. After a failure the handles already made stay in r for DestroyRenderer to free.
    r.terrainProgram = BuildProgram(kTerrainVertexShader, kTerrainFragmentShader, error);
    if (r.terrainProgram)
        r.boxProgram = BuildProgram(kBoxVertexShader, kBoxFragmentShader, error);
    if (r.boxProgram)
        r.skyProgram = BuildProgram(kSkyVertexShader, kSkyFragmentShader, error);
    if (!r.skyProgram)
        return false;
    float sun[3];
    SunDirection(sun);
    r.terrainUniforms = SetUpShadedProgram(r.terrainProgram, sun);
    r.boxUniforms = SetUpShadedProgram(r.boxProgram, sun);
    r.skyUniforms = SetUpSkyProgram(r.skyProgram, sun);
    glUseProgram(0);

    glGenVertexArrays(1, &r.terrainVao);
    glBindVertexArray(r.terrainVao);
    glGenBuffers(1, &r.terrainVbo);
    glBindBuffer(GL_ARRAY_BUFFER, r.terrainVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(scene.terrain.size() * sizeof(TerrainVertex)),
                 scene.terrain.data(), GL_STATIC_DRAW);
    VertexAttribute(0, 3, sizeof(TerrainVertex), offsetof(TerrainVertex, position));
    VertexAttribute(1, 3, sizeof(TerrainVertex), offsetof(TerrainVertex, normal));
    glGenBuffers(1, &r.terrainIbo);
    // The element buffer binding is part of the vertex array, so it is made while terrainVao is
    // bound; DrawScene then needs to bind only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.terrainIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(scene.chunkIndices.size() * sizeof(uint32_t)),
                 scene.chunkIndices.data(), GL_STATIC_DRAW);

    std::vector<MeshVertex> cube;
    std::vector<unsigned short> cubeIndices;
    MakeCube(cube, cubeIndices);
    glGenVertexArrays(1, &r.boxVao);
    glBindVertexArray(r.boxVao);
    glGenBuffers(1, &r.boxVbo);
    glBindBuffer(GL_ARRAY_BUFFER, r.boxVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(MeshVertex)),
                 cube.data(), GL_STATIC_DRAW);
    VertexAttribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    VertexAttribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    glGenBuffers(1, &r.boxIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.boxIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(cubeIndices.size() * sizeof(unsigned short)),
                 cubeIndices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &r.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(scene.instances.size() * sizeof(BoxInstance)),
                 scene.instances.data(), GL_STATIC_DRAW);
    // The divisor of 1 advances these attributes once per box and not once per vertex. Their
    // pointers are left to DrawScene, because the offset depends on the chunk being drawn.
    for (GLuint a = 2; a <= 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }

    // The sky has no buffers or attributes, yet a core profile context refuses to draw without a
    // vertex array bound, so it gets an empty one.
    glGenVertexArrays(1, &r.skyVao);
    glBindVertexArray(0);
    // Reports any error still recorded in the context, which can include one raised before this
    // function ran.
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL error while uploading the scene";
        return false;
    }
    return true;
}

FrameCounts DrawScene(Renderer& r, const qxMatrix4& view, int width, int height, float fovYRadians)
{
    FrameCounts counts;
    const Scene& scene = *r.scene;
    // The height must not be zero, as the aspect ratio divides by it.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const GlMatrix projection =
        PerspectiveLookingAlongPlusZ(fovYRadians, aspect, kNearPlane, kFarPlane);
    // The camera position: row 3 of the view matrix is -p times the rotation.
    float camera[3];
    // Multiplying by the rotation's transpose undoes the rotation, which holds only while the
    // rotation rows are orthonormal. Without rotation, row 3 is (-1, -2, -3) for a camera at (1,
    // 2, 3), and the sum gives (1, 2, 3) back.
    for (int i = 0; i < 3; ++i)
        camera[i] = -(view.m[3][0] * view.m[i][0] + view.m[3][1] * view.m[i][1] +
                      view.m[3][2] * view.m[i][2]);

    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    // Colour is not cleared because the sky overwrites it. Depth must be, or the last frame's
    // depths would hide parts of this one.
    glClear(GL_DEPTH_BUFFER_BIT);

    // The sky fills the frame; depth testing is off for it.
    const float tanY = std::tan(fovYRadians * 0.5f);
    // Half the width and height of the view at distance 1: a 90 degree field with aspect 2 gives
    // {2, 1}.
    const float tanHalf[2] = {tanY * aspect, tanY};
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(r.skyProgram);
    glUniformMatrix4fv(r.skyUniforms.view, 1, GL_FALSE, &view.m[0][0]);
    glUniform2fv(r.skyUniforms.tanHalfFov, 1, tanHalf);
    glBindVertexArray(r.skyVao);
    // One triangle is enough for the whole frame. With the depth test off GL writes no depth
    // either, so the terrain and boxes drawn next cover the sky wherever they appear.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    counts.vertices += 3;
    counts.faces += 1;
    counts.drawCalls += 1;

    // Set again in each frame because the sky pass switches the depth test and culling off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    std::vector<bool>& visible = r.visible;
    visible.resize(scene.chunks.size()); // allocates on the first frame only
    // The chunk bounds enclose both the terrain and the boxes assigned to the chunk (see
    // BuildScene), so one test per chunk serves both passes.
    for (std::size_t c = 0; c < scene.chunks.size(); ++c)
        visible[c] = BoxMayBeVisible(view, fovYRadians, aspect, kNearPlane,
                                     scene.chunks[c].boundsMin, scene.chunks[c].boundsMax);

    SetShading(r.terrainProgram, r.terrainUniforms, view, projection, camera);
    glBindVertexArray(r.terrainVao);
    const GLsizei chunkIndexCount = static_cast<GLsizei>(scene.chunkIndices.size());
    for (std::size_t c = 0; c < scene.chunks.size(); ++c) {
        if (!visible[c])
            continue;
        // GL adds the chunk's first vertex to each index, so one index list serves every chunk.
        // With 33 by 33 vertices per chunk, index 0 reads vertex 1089 in the second chunk.
        glDrawElementsBaseVertex(GL_TRIANGLES, chunkIndexCount, GL_UNSIGNED_INT, nullptr,
                                 static_cast<GLint>(scene.chunks[c].firstTerrainVertex));
        counts.vertices += ChunkTerrainVertexCount(scene);
        counts.faces += ChunkTerrainFaceCount(scene);
        counts.drawCalls += 1;
    }

    SetShading(r.boxProgram, r.boxUniforms, view, projection, camera);
    glBindVertexArray(r.boxVao);
    // glVertexAttribPointer takes the buffer bound here. Binding the vertex array does not restore
    // this binding, so leaving it out would point the box attributes at some other buffer.
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    const GLsizei stride = sizeof(BoxInstance);
    for (std::size_t c = 0; c < scene.chunks.size(); ++c) {
        const SceneChunk& chunk = scene.chunks[c];
        if (!visible[c] || chunk.instanceCount == 0)
            continue;
        // Moving the pointers to the chunk's first box makes instance 0 of the draw that box, so
        // no base-instance draw call is needed. This relies on BuildScene storing a chunk's boxes
        // side by side.
        const std::size_t base = chunk.firstInstance * sizeof(BoxInstance);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(BoxInstance, center)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(BoxInstance, half)));
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(BoxInstance, color)));
        // The index count must match the 36 indices MakeCube produces, and the type its unsigned
        // short.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(kBoxFaces * 3),
                                GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(chunk.instanceCount));
        counts.vertices += static_cast<unsigned long>(kBoxVertices) * chunk.instanceCount;
        counts.faces += static_cast<unsigned long>(kBoxFaces) * chunk.instanceCount;
        counts.drawCalls += 1;
    }
    glBindVertexArray(0);
    return counts;
}

void DestroyRenderer(Renderer& r)
{
    // GL ignores zero handles on deletion, so this also serves a renderer that CreateRenderer left
    // half built.
    const GLuint buffers[] = {r.terrainVbo, r.terrainIbo, r.boxVbo, r.boxIbo, r.instanceVbo};
    glDeleteBuffers(5, buffers);
    const GLuint arrays[] = {r.terrainVao, r.boxVao, r.skyVao};
    glDeleteVertexArrays(3, arrays);
    glDeleteProgram(r.terrainProgram);
    glDeleteProgram(r.boxProgram);
    glDeleteProgram(r.skyProgram);
    // Zeroes the handles and drops the scene pointer, so a second call deletes nothing.
    r = Renderer{};
}
