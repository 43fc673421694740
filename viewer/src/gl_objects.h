// Owners of OpenGL objects: each holds one name and deletes it when it goes
// out of scope, so that every path out of a function, failures included,
// releases what it made. The context must still be current then; the
// viewer's contexts outlive everything drawn with them.
#ifndef QXCAM_VIEWER_GL_OBJECTS_H
#define QXCAM_VIEWER_GL_OBJECTS_H

#include <epoxy/gl.h>

#include <utility>

enum class GlKind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Query, Program };

// One GL name of a kind; 0 when empty. Moves, never copies.
template <GlKind kind> class GlName {
  public:
    GlName() = default;
    // Takes over `id`, which is of this kind (0 is empty).
    explicit GlName(GLuint id) : id_(id) {}
    GlName(GlName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    GlName& operator=(GlName&& other) noexcept
    {
        if (this != &other) {
            Reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    ~GlName()
    {
        Reset();
    }

    GLuint get() const
    {
        return id_;
    }
    explicit operator bool() const
    {
        return id_ != 0;
    }

    // Deletes the object now; the owner is empty afterwards.
    void Reset()
    {
        if (id_ == 0)
            return;
        switch (kind) {
        case GlKind::Buffer:
            glDeleteBuffers(1, &id_);
            break;
        case GlKind::VertexArray:
            glDeleteVertexArrays(1, &id_);
            break;
        case GlKind::Texture:
            glDeleteTextures(1, &id_);
            break;
        case GlKind::Framebuffer:
            glDeleteFramebuffers(1, &id_);
            break;
        case GlKind::Renderbuffer:
            glDeleteRenderbuffers(1, &id_);
            break;
        case GlKind::Query:
            glDeleteQueries(1, &id_);
            break;
        case GlKind::Program:
            glDeleteProgram(id_);
            break;
        }
        id_ = 0;
    }

  private:
    GLuint id_ = 0;
};

using GlBuffer = GlName<GlKind::Buffer>;
using GlVertexArray = GlName<GlKind::VertexArray>;
using GlTexture = GlName<GlKind::Texture>;
using GlFramebuffer = GlName<GlKind::Framebuffer>;
using GlRenderbuffer = GlName<GlKind::Renderbuffer>;
using GlQuery = GlName<GlKind::Query>;
using GlProgram = GlName<GlKind::Program>;

// A new object of a kind from its glGen* function; programs come from
// BuildProgram.
template <GlKind kind> GlName<kind> GenerateGl(void(GLAPIENTRY* generate)(GLsizei, GLuint*))
{
    GLuint id = 0;
    generate(1, &id);
    return GlName<kind>(id);
}

inline GlBuffer MakeBuffer()
{
    return GenerateGl<GlKind::Buffer>(glGenBuffers);
}
inline GlVertexArray MakeVertexArray()
{
    return GenerateGl<GlKind::VertexArray>(glGenVertexArrays);
}
inline GlTexture MakeTexture()
{
    return GenerateGl<GlKind::Texture>(glGenTextures);
}
inline GlFramebuffer MakeFramebuffer()
{
    return GenerateGl<GlKind::Framebuffer>(glGenFramebuffers);
}
inline GlRenderbuffer MakeRenderbuffer()
{
    return GenerateGl<GlKind::Renderbuffer>(glGenRenderbuffers);
}
inline GlQuery MakeQuery()
{
    return GenerateGl<GlKind::Query>(glGenQueries);
}

#endif
