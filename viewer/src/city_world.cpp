/*
 * Uploads the city's geometry to GL once and draws it chunk by chunk in every frame. The
 * constructor builds the geometry, the bounds and the start pose without GL; Upload then makes the
 * programs and buffers, and Draw relies on them. CreateCityWorld keeps that order by handing out a
 * world only after Upload has succeeded. Draw settles each chunk's visibility once and runs two
 * passes over the result, terrain and then boxes, finding a chunk's part of the shared buffers by
 * its firstTerrainVertex and firstInstance.
 */
#include "city_world.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "city_geometry.h"
#include "gl_objects.h"
#include "shaders.h"

namespace {

const float kFogDensity = 0.0021f;
const float kFreeFlightSpeed = 60.0f; // about half a minute across the city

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
        // Opposite faces get the same two axes, so one face of each pair comes out wound the wrong
        // way and is flipped below.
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
        // Six faces make 24 vertices and 36 indices. Draw takes its index count and statistics
        // from kBoxVertices and kBoxFaces, so these must change together with the cube.
        const unsigned short base = static_cast<unsigned short>(vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            MeshVertex mv;
            for (int k = 0; k < 3; ++k) {
                // One step out along the normal and one step either way along each axis: on the +x
                // face, corner (-1, 1) becomes (1, 1, -1).
                mv.position[k] = n[k] + u[k] * c[0] + v[k] * c[1];
                mv.normal[k] = n[k];
            }
            vertices.push_back(mv);
        }
        // Front faces have the edges' cross product against the outward
        // normal (world.h): flip the quads whose axes make it point along it.
        const float cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                u[0] * v[1] - u[1] * v[0]};
        // On the +x face the axes' cross product is (-1, 0, 0), against the normal, and the order
        // stays; on the -x face the same product points along the normal and the quad is flipped.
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

void VertexAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset)
{
    // Works on the vertex array and the GL_ARRAY_BUFFER bound at the time of the call, so both
    // must be bound first. The offset is in bytes into that buffer.
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

class CityWorld : public World {
  public:
    CityWorld(const KnotList& course, const nlohmann::ordered_json& courseInfo)
        : geometry_(BuildCityGeometry(course)), courseInfo_(courseInfo), air_(Daylight(kFogDensity))
    {
        // Starts inside out so that the first chunk sets both corners; the result is the box round
        // all chunks, towers and gates included.
        bounds_.min = qxVec3{1e30f, 1e30f, 1e30f};
        bounds_.max = qxVec3{-1e30f, -1e30f, -1e30f};
        for (const CityChunk& c : geometry_.chunks) {
            bounds_.min = qxVec3{std::min(bounds_.min.x, c.boundsMin.x),
                                 std::min(bounds_.min.y, c.boundsMin.y),
                                 std::min(bounds_.min.z, c.boundsMin.z)};
            bounds_.max = qxVec3{std::max(bounds_.max.x, c.boundsMax.x),
                                 std::max(bounds_.max.y, c.boundsMax.y),
                                 std::max(bounds_.max.z, c.boundsMax.z)};
        }
        // This pose, looking along +z, serves only when the course has no knots.
        start_.position = qxVec3{0.0f, 60.0f, -400.0f};
        start_.direction = qxVec3{0.0f, 0.0f, 1.0f};
        if (!course.empty())
            start_ = course.front();
    }

    bool Upload(std::string& error);

    Bounds GetBounds() const override
    {
        return bounds_;
    }
    Atmosphere GetAtmosphere() const override
    {
        return air_;
    }
    KnotRecord StartPose() const override
    {
        return start_;
    }
    float FreeFlightSpeed() const override
    {
        return kFreeFlightSpeed;
    }
    void Draw(const FrameView& view, FrameCounts& counts) override;

    nlohmann::ordered_json Describe() const override
    {
        return {{"kind", "city"},
                {"towers", geometry_.towerCount},
                {"gates", geometry_.gates.size()},
                {"chunks", geometry_.chunks.size()},
                {"course", courseInfo_}};
    }

  private:
    // Kept after the upload, since Draw still reads the chunks, the index count and the cells per
    // chunk, and Describe the counts.
    CityGeometry geometry_;
    nlohmann::ordered_json courseInfo_;
    Atmosphere air_;
    Bounds bounds_;
    KnotRecord start_{};
    GlProgram terrainProgram_, boxProgram_;
    ShadedUniforms terrainUniforms_, boxUniforms_;
    GlVertexArray terrainVao_, boxVao_;
    GlBuffer terrainVbo_, terrainIbo_, boxVbo_, boxIbo_, instanceVbo_;
    std::vector<bool> visible_; // per chunk, reused from frame to frame
};

bool CityWorld::Upload(std::string& error)
{
    terrainProgram_ = BuildProgram(kTerrainVertexShader, kTerrainFragmentShader, error);
    if (terrainProgram_)
        boxProgram_ = BuildProgram(kBoxVertexShader, kBoxFragmentShader, error);
    // Covers both failures: if the terrain program was not built, the box program was never tried
    // and is still empty.
    if (!boxProgram_)
        return false;
    terrainUniforms_ = SetUpShadedProgram(terrainProgram_.get(), air_);
    boxUniforms_ = SetUpShadedProgram(boxProgram_.get(), air_);
    glUseProgram(0);

    terrainVao_ = MakeVertexArray();
    // The vertex array records the attribute pointers and the element buffer bound while it is
    // current, so it has to be bound before either is set. Draw then needs to bind only the vertex
    // array for the terrain.
    glBindVertexArray(terrainVao_.get());
    terrainVbo_ = MakeBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, terrainVbo_.get());
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry_.terrain.size() * sizeof(TerrainVertex)),
                 geometry_.terrain.data(), GL_STATIC_DRAW);
    VertexAttribute(0, 3, sizeof(TerrainVertex), offsetof(TerrainVertex, position));
    VertexAttribute(1, 3, sizeof(TerrainVertex), offsetof(TerrainVertex, normal));
    terrainIbo_ = MakeBuffer();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, terrainIbo_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry_.chunkIndices.size() * sizeof(uint32_t)),
                 geometry_.chunkIndices.data(), GL_STATIC_DRAW);

    std::vector<MeshVertex> cube;
    std::vector<unsigned short> cubeIndices;
    MakeCube(cube, cubeIndices);
    boxVao_ = MakeVertexArray();
    glBindVertexArray(boxVao_.get());
    boxVbo_ = MakeBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, boxVbo_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(MeshVertex)),
                 cube.data(), GL_STATIC_DRAW);
    VertexAttribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    VertexAttribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    boxIbo_ = MakeBuffer();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, boxIbo_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(cubeIndices.size() * sizeof(unsigned short)),
                 cubeIndices.data(), GL_STATIC_DRAW);
    instanceVbo_ = MakeBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_.get());
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry_.instances.size() * sizeof(BoxInstance)),
                 geometry_.instances.data(), GL_STATIC_DRAW);
    // Attributes 2 to 4 advance once per box instead of once per vertex. Their pointers are left
    // to Draw, because they move with the chunk.
    for (GLuint a = 2; a <= 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbinds the vertex array, so that a later element buffer binding does not replace the one it
    // recorded.
    glBindVertexArray(0);
    // GL holds an error until it is read, so one check at the end covers the calls above. An error
    // still pending from before Upload would be reported here too.
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL error while uploading the city";
        return false;
    }
    return true;
}

void CityWorld::Draw(const FrameView& view, FrameCounts& counts)
{
    BeginWorldDraw();

    visible_.resize(geometry_.chunks.size()); // allocates on the first frame only
    // Decided once for both passes, so a chunk's ground and its boxes appear or vanish together.
    // The chunk's bounds already include its boxes.
    for (std::size_t c = 0; c < geometry_.chunks.size(); ++c)
        visible_[c] =
            ShouldDraw(view, Bounds{geometry_.chunks[c].boundsMin, geometry_.chunks[c].boundsMax});

    SetShading(terrainProgram_.get(), terrainUniforms_, view);
    glBindVertexArray(terrainVao_.get());
    const GLsizei chunkIndexCount = static_cast<GLsizei>(geometry_.chunkIndices.size());
    for (std::size_t c = 0; c < geometry_.chunks.size(); ++c) {
        if (!visible_[c])
            continue;
        // The base vertex is added to every index, which moves the shared index list to this
        // chunk's vertices: with 1089 vertices per chunk, the third chunk starts at 2178.
        glDrawElementsBaseVertex(GL_TRIANGLES, chunkIndexCount, GL_UNSIGNED_INT, nullptr,
                                 static_cast<GLint>(geometry_.chunks[c].firstTerrainVertex));
        // Adds to the caller's totals and does not reset them.
        counts.vertices += ChunkTerrainVertexCount(geometry_);
        counts.faces += ChunkTerrainFaceCount(geometry_);
        counts.drawCalls += 1;
    }

    SetShading(boxProgram_.get(), boxUniforms_, view);
    glBindVertexArray(boxVao_.get());
    // The vertex array does not restore the GL_ARRAY_BUFFER binding, and the pointer calls below
    // take their buffer from it. Without this line they would refer to whatever buffer was bound
    // last.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_.get());
    const GLsizei stride = sizeof(BoxInstance);
    for (std::size_t c = 0; c < geometry_.chunks.size(); ++c) {
        const CityChunk& chunk = geometry_.chunks[c];
        // Skipping chunks without boxes also keeps empty draws out of the draw-call count.
        if (!visible_[c] || chunk.instanceCount == 0)
            continue;
        // The draw call starts at instance 0 each time, so the pointers are moved to the chunk's
        // first box instead. This works because the instances are sorted by chunk and each chunk's
        // boxes lie together.
        const std::size_t base = chunk.firstInstance * sizeof(BoxInstance);
        // Four floats are read from a three-float field on purpose: yaw follows center in
        // BoxInstance, and kind follows half, so each arrives as the fourth component. Reordering
        // those fields would break the box shader's input.
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(BoxInstance, center)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(BoxInstance, half)));
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(BoxInstance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(kBoxFaces * 3),
                                GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(chunk.instanceCount));
        // A chunk with 50 boxes adds 1200 vertices and 600 faces, but a single draw call.
        counts.vertices += static_cast<unsigned long>(kBoxVertices) * chunk.instanceCount;
        counts.faces += static_cast<unsigned long>(kBoxFaces) * chunk.instanceCount;
        counts.drawCalls += 1;
    }
    glBindVertexArray(0);
}

} // namespace

std::unique_ptr<World> CreateCityWorld(const KnotList& course,
                                       const nlohmann::ordered_json& courseInfo, std::string& error)
{
    auto world = std::make_unique<CityWorld>(course, courseInfo);
    // On failure the partly uploaded world is destroyed on return, while the context is still
    // current, and error holds the message.
    if (!world->Upload(error))
        return nullptr;
    return world;
}
