/*
 * Holds the viewer's GLSL as string literals and turns a vertex and fragment pair into a linked
 * program. QXCAM_SHADING is pasted in straight after the #version line, which GLSL wants first, so
 * that the terrain, box and scene fragment shaders share one Light and one Fog. A lit program
 * passes through BuildProgram, then once through SetUpShadedProgram for the uniforms that stay the
 * same, then through SetShading before its draws in a frame. The uniform names are the only link
 * between the GLSL and the C++ below, so a rename has to be made on both sides.
 */
#include "shaders.h"

#include <vector>

// Lighting and fog shared by every lit, fogged program. The fog colour is the
// sky's colour at the horizon, so that far ground fades into the sky.
#define QXCAM_SHADING                                                                              \
    "uniform vec3 uCameraPos;\n"                                                                   \
    "uniform vec3 uSunDir;\n"                                                                      \
    "uniform vec3 uFogColor;\n"                                                                    \
    "uniform float uFogDensity;\n"                                                                 \
    "vec3 Light(vec3 albedo, vec3 n) {\n"                                                          \
    "    float sun = max(dot(n, uSunDir), 0.0);\n"                                                 \
    "    vec3 sky = vec3(0.55, 0.62, 0.72) * (0.5 + 0.5 * n.y);\n"                                 \
    "    vec3 ground = vec3(0.30, 0.27, 0.22) * (0.5 - 0.5 * n.y);\n"                              \
    "    return albedo * (sky + ground + vec3(1.05, 0.98, 0.86) * sun);\n"                         \
    "}\n"                                                                                          \
    "vec3 Fog(vec3 color, vec3 world) {\n"                                                         \
    "    float d = length(world - uCameraPos) * uFogDensity;\n"                                    \
    "    return mix(uFogColor, color, exp(-d * d));\n"                                             \
    "}\n"

// The positions are already in the world, so there is no model matrix. vDepth is the view-space z
// taken before projection, which grows with the distance ahead of the camera; the fragment shader
// fades the grid lines by it.
const char* const kTerrainVertexShader = "#version 330 core\n"
                                         "layout(location = 0) in vec3 aPos;\n"
                                         "layout(location = 1) in vec3 aNormal;\n"
                                         "uniform mat4 uView;\n"
                                         "uniform mat4 uProj;\n"
                                         "out vec3 vWorld;\n"
                                         "out vec3 vNormal;\n"
                                         "out float vDepth;\n"
                                         "void main() {\n"
                                         "    vec4 v = uView * vec4(aPos, 1.0);\n"
                                         "    vWorld = aPos;\n"
                                         "    vNormal = aNormal;\n"
                                         "    vDepth = v.z;\n"
                                         "    gl_Position = uProj * v;\n"
                                         "}\n";

// The ground colour is built in layers, each mix covering the one before: height first, then bare
// slopes, then high ground, then near-white above 150 to 200 where the slope is gentle. slope is 0
// on flat ground and 1 on a vertical face. The grid darkens the ground every 50 units: at x = 100,
// fract(1.5) - 0.5 is 0, on a line, and at x = 125 the distance comes to 25 units. Dividing by
// fwidth turns that into pixels, so lines keep their width on screen at any distance; the 1e-4
// floor prevents a division by zero.
const char* const kTerrainFragmentShader =
    "#version 330 core\n" QXCAM_SHADING "in vec3 vWorld;\n"
    "in vec3 vNormal;\n"
    "in float vDepth;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 n = normalize(vNormal);\n"
    "    float slope = 1.0 - n.y;\n"
    "    float h = vWorld.y;\n"
    "    vec3 c = mix(vec3(0.58, 0.53, 0.40), vec3(0.45, 0.49, 0.32), smoothstep(-6.0, 22.0, h));\n"
    "    c = mix(c, vec3(0.50, 0.47, 0.44), smoothstep(0.22, 0.45, slope));\n"
    "    c = mix(c, vec3(0.52, 0.50, 0.48), smoothstep(70.0, 120.0, h));\n"
    "    c = mix(c, vec3(0.93, 0.94, 0.96), smoothstep(150.0, 200.0, h) * (1.0 - "
    "smoothstep(0.3, 0.6, slope)));\n"
    "    vec2 w = max(fwidth(vWorld.xz), vec2(1e-4));\n"
    "    vec2 g = abs(fract(vWorld.xz / 50.0 - 0.5) - 0.5) * 50.0 / w;\n"
    "    float line = (1.0 - clamp(min(g.x, g.y), 0.0, 1.0)) * (1.0 - smoothstep(120.0, 420.0, "
    "vDepth));\n"
    "    c *= 1.0 - 0.22 * line;\n"
    "    fragColor = vec4(Fog(Light(c, n), vWorld), 1.0);\n"
    "}\n";

// Draws one instanced box: aPos is scaled by iHalfKind.xyz, turned by the yaw in iCenterYaw.w and
// moved to iCenterYaw.xyz. The normal is turned but not scaled, which holds only while each face's
// normal lies along a local axis. vFace gives the fragment shader its wall pattern: the coordinate
// along the wall, taken before the yaw so that the pattern turns with the box, the world height,
// and the normal's y to tell walls from tops. On a face looking along x, local x is constant, so z
// is used there.
const char* const kBoxVertexShader =
    "#version 330 core\n"
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec4 iCenterYaw;\n"
    "layout(location = 3) in vec4 iHalfKind;\n"
    "layout(location = 4) in vec4 iColor;\n"
    "uniform mat4 uView;\n"
    "uniform mat4 uProj;\n"
    "out vec3 vWorld;\n"
    "out vec3 vNormal;\n"
    "out vec3 vFace;\n"
    "out vec3 vColor;\n"
    "out float vKind;\n"
    "out float vDepth;\n"
    "void main() {\n"
    "    float c = cos(iCenterYaw.w);\n"
    "    float s = sin(iCenterYaw.w);\n"
    "    vec3 local = aPos * iHalfKind.xyz;\n"
    // yaw about +y: local +x goes to (c, 0, -s), local +z to (s, 0, c)
    "    vec3 r = vec3(local.x * c + local.z * s, local.y, -local.x * s + local.z * c);\n"
    "    vNormal = vec3(aNormal.x * c + aNormal.z * s, aNormal.y, -aNormal.x * s + aNormal.z * "
    "c);\n"
    "    vWorld = iCenterYaw.xyz + r;\n"
    "    vFace = vec3(abs(aNormal.x) > 0.5 ? local.z : local.x, vWorld.y, aNormal.y);\n"
    "    vColor = iColor.rgb;\n"
    "    vKind = iHalfKind.w;\n"
    "    vec4 v = uView * vec4(vWorld, 1.0);\n"
    "    vDepth = v.z;\n"
    "    gl_Position = uProj * v;\n"
    "}\n";

const char* const kBoxFragmentShader =
    "#version 330 core\n" QXCAM_SHADING "in vec3 vWorld;\n"
    "in vec3 vNormal;\n"
    "in vec3 vFace;\n"
    "in vec3 vColor;\n"
    "in float vKind;\n"
    "in float vDepth;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec3 n = normalize(vNormal);\n"
    "    vec3 c = vColor;\n"
    "    if (vKind < 0.5 && abs(vFace.z) < 0.5) {\n"
    // rows of windows on the walls, blended to their mean far away
    "        float wx = step(0.38, fract(vFace.x / 2.6));\n"
    "        float wy = step(0.45, fract(vFace.y / 3.4));\n"
    "        float near = 1.0 - smoothstep(180.0, 420.0, vDepth);\n"
    "        float win = mix(0.34, wx * wy, near);\n"
    "        c = mix(c, vec3(0.16, 0.22, 0.30), win * 0.75);\n"
    "    }\n"
    "    vec3 lit = Light(c, n);\n"
    "    if (vKind > 0.5)\n"
    "        lit = lit * 0.75 + c * 0.35;\n"
    "    fragColor = vec4(Fog(lit, vWorld), 1.0);\n"
    "}\n";

// A glTF scene's meshes: the model matrix takes the asset's coordinates into
// the world, z mirrored. The base colour (factor, texture and vertex colour)
// is linear, as glTF gives it; it is brought to display values before the
// shared lighting, whose colours are display values like the city's.
const char* const kSceneVertexShader = "#version 330 core\n"
                                       "layout(location = 0) in vec3 aPos;\n"
                                       "layout(location = 1) in vec3 aNormal;\n"
                                       "layout(location = 2) in vec2 aUv;\n"
                                       "layout(location = 3) in vec4 aColor;\n"
                                       "uniform mat4 uView;\n"
                                       "uniform mat4 uProj;\n"
                                       "uniform mat4 uModel;\n"
                                       "uniform mat3 uNormalMatrix;\n"
                                       "out vec3 vWorld;\n"
                                       "out vec3 vNormal;\n"
                                       "out vec2 vUv;\n"
                                       "out vec4 vColor;\n"
                                       "void main() {\n"
                                       "    vec4 w = uModel * vec4(aPos, 1.0);\n"
                                       "    vWorld = w.xyz;\n"
                                       "    vNormal = uNormalMatrix * aNormal;\n"
                                       "    vUv = aUv;\n"
                                       "    vColor = aColor;\n"
                                       "    gl_Position = uProj * (uView * w);\n"
                                       "}\n";

const char* const kSceneFragmentShader =
    "#version 330 core\n" QXCAM_SHADING "in vec3 vWorld;\n"
    "in vec3 vNormal;\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "uniform vec4 uBaseColor;\n"
    "uniform sampler2D uBaseTexture;\n"
    "uniform bool uTextured;\n"
    "uniform bool uHasNormals;\n"
    "uniform float uAlphaCutoff;\n" // below 0: no cutoff
    "uniform bool uBlend;\n"
    "out vec4 fragColor;\n"
    "vec3 ToDisplay(vec3 c) {\n"
    "    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));\n"
    "}\n"
    "void main() {\n"
    "    vec4 c = uBaseColor * vColor;\n"
    "    if (uTextured)\n"
    "        c *= texture(uBaseTexture, vUv);\n" // an sRGB texture: GL makes it linear
    "    if (c.a < uAlphaCutoff)\n"
    "        discard;\n"
    // Without normals, the face's own: screen-space edges' cross product,
    // which in the left-handed world points away from the viewer (world.h).
    "    vec3 n = uHasNormals ? normalize(vNormal) * (gl_FrontFacing ? 1.0 : -1.0)\n"
    "                         : -normalize(cross(dFdx(vWorld), dFdy(vWorld)));\n"
    "    vec3 lit = Light(ToDisplay(clamp(c.rgb, 0.0, 1.0)), n);\n"
    "    fragColor = vec4(Fog(lit, vWorld), uBlend ? c.a : 1.0);\n"
    "}\n";

// Needs no vertex buffer: a draw of three vertices gives the corners (-1, -1), (3, -1) and (-1,
// 3), one triangle that covers the whole screen without a diagonal seam. Its depth is 1, the far
// plane, so against a buffer cleared to 1 a GL_LESS test would reject it.
const char* const kSkyVertexShader =
    "#version 330 core\n"
    "out vec2 vNdc;\n"
    "void main() {\n"
    "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "    vNdc = p;\n"
    "    gl_Position = vec4(p, 1.0, 1.0);\n"
    "}\n";

// Looking level or down, smoothstep gives 0 and the colour is exactly uFogColor before the sun is
// added, which is what fully fogged ground fades to. The transpose serves as the inverse only
// because the upper 3x3 of uView is a pure rotation; a scale in it would bend the rays. The sun is
// a tight disc plus a wide glow: at a cosine of 0.99 the power of 400 leaves about 0.02 after its
// factor, while the power of 12 still adds 0.16.
const char* const kSkyFragmentShader =
    "#version 330 core\n"
    "in vec2 vNdc;\n"
    "uniform mat4 uView;\n"
    "uniform vec2 uTanHalfFov;\n"
    "uniform vec3 uSunDir;\n"
    "uniform vec3 uFogColor;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    // the ray in view space, then back to the world with the inverse rotation
    "    vec3 rayView = vec3(vNdc * uTanHalfFov, 1.0);\n"
    "    vec3 dir = normalize(transpose(mat3(uView)) * rayView);\n"
    "    vec3 zenith = vec3(0.28, 0.45, 0.74);\n"
    "    vec3 c = mix(uFogColor, zenith, smoothstep(0.0, 0.55, dir.y));\n"
    "    float sun = max(dot(dir, uSunDir), 0.0);\n"
    "    c += vec3(1.0, 0.88, 0.65) * (pow(sun, 400.0) * 1.2 + pow(sun, 12.0) * 0.18);\n"
    "    fragColor = vec4(c, 1.0);\n"
    "}\n";

// aPixel counts from the top left corner with y downwards, while GL's y points up, hence the minus
// sign. Pixel (0, 0) gives ndc (-1, -1) and lands at (-1, 1), the top left of the screen.
const char* const kTextVertexShader = "#version 330 core\n"
                                      "layout(location = 0) in vec2 aPixel;\n"
                                      "layout(location = 1) in vec2 aUv;\n"
                                      "layout(location = 2) in vec4 aColor;\n"
                                      "uniform vec2 uScreen;\n"
                                      "out vec2 vUv;\n"
                                      "out vec4 vColor;\n"
                                      "void main() {\n"
                                      "    vUv = aUv;\n"
                                      "    vColor = aColor;\n"
                                      "    vec2 ndc = aPixel / uScreen * 2.0 - 1.0;\n"
                                      "    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);\n"
                                      "}\n";

// The font's red channel is the glyph's coverage and scales only the alpha, so blending must be on
// for the letters to have soft edges. A plain quad needs u below 0 at all its corners, or part of
// it would sample the font.
const char* const kTextFragmentShader = "#version 330 core\n"
                                        "in vec2 vUv;\n"
                                        "in vec4 vColor;\n"
                                        "uniform sampler2D uFont;\n"
                                        "out vec4 fragColor;\n"
                                        "void main() {\n"
                                        // uv below 0 marks a plain quad (the panel behind the text)
                                        "    float a = vUv.x < 0.0 ? 1.0 : texture(uFont, vUv).r;\n"
                                        "    fragColor = vec4(vColor.rgb, vColor.a * a);\n"
                                        "}\n";

namespace {

// Returns a shader the caller must delete, or 0 with the stage and the compiler's log in `error`.
// On success `error` is left as it was.
GLuint Compile(GLenum type, const char* source, std::string& error)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // Starts as failure, so that a query GL refuses also counts as one.
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The length GL gives includes the closing NUL. At least one zeroed byte is kept, so
        // data() is a valid, empty string even when there is no log.
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Whichever step fails, the shaders made before it are deleted and an empty GlProgram is returned;
// only the first failure reaches `error`, prefixed with the stage or with "link".
GlProgram BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs)
        return GlProgram();
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        // The vertex shader did compile and has no program to hold it yet, so it has to be deleted
        // here.
        glDeleteShader(vs);
        return GlProgram();
    }
    GlProgram owner(glCreateProgram());
    const GLuint program = owner.get();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion and frees it along with the program. Doing
    // this before the link check covers success and failure alike.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("link: ") + log.data();
        return GlProgram();
    }
    return owner;
}

// The program must be linked already, as locations exist only from then on. A uniform it does not
// have gets location -1, which glUniform calls silently ignore.
ShadedUniforms SetUpShadedProgram(GLuint program, const Atmosphere& air)
{
    // glUniform calls write to the program in use, so this has to come first.
    glUseProgram(program);
    glUniform3fv(glGetUniformLocation(program, "uSunDir"), 1, air.sun);
    glUniform3fv(glGetUniformLocation(program, "uFogColor"), 1, air.fogColor);
    // Fog squares distance times density: at a density of 0.01, a point 100 units away has d = 1
    // and keeps exp(-1), about 37%, of its own colour.
    glUniform1f(glGetUniformLocation(program, "uFogDensity"), air.fogDensity);
    ShadedUniforms u;
    u.view = glGetUniformLocation(program, "uView");
    u.projection = glGetUniformLocation(program, "uProj");
    u.cameraPosition = glGetUniformLocation(program, "uCameraPos");
    return u;
}

// Takes locations found by SetUpShadedProgram for this same program; those of another program may
// point at different uniforms. The program is left in use, so the draws can follow directly.
void SetShading(GLuint program, const ShadedUniforms& u, const FrameView& frame)
{
    glUseProgram(program);
    // The library's row-major, row-vector matrix read column by column is its
    // transpose: the column-vector view matrix GL expects (see gl_convention.h).
    glUniformMatrix4fv(u.view, 1, GL_FALSE, &frame.view.m[0][0]);
    // This matrix is already laid out in GL's column order, so it goes in as it is.
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, frame.projection.m);
    const float camera[3] = {frame.camera.x, frame.camera.y, frame.camera.z};
    glUniform3fv(u.cameraPosition, 1, camera);
}
