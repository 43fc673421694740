// GLSL sources of the viewer and the program builder.
#ifndef QXCAM_VIEWER_SHADERS_H
#define QXCAM_VIEWER_SHADERS_H

#include <epoxy/gl.h>

#include <string>

#include "gl_objects.h"
#include "world.h"

extern const char* const kTerrainVertexShader;
extern const char* const kTerrainFragmentShader;
extern const char* const kBoxVertexShader;
extern const char* const kBoxFragmentShader;
extern const char* const kSceneVertexShader;
extern const char* const kSceneFragmentShader;
extern const char* const kSkyVertexShader;
extern const char* const kSkyFragmentShader;
extern const char* const kTextVertexShader;
extern const char* const kTextFragmentShader;

// Compiles and links a program; an empty one with the compiler's log on
// failure.
GlProgram BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

// The uniforms a lit, fogged program (terrain, boxes, scene meshes) takes
// anew every frame.
struct ShadedUniforms {
    GLint view = -1, projection = -1, cameraPosition = -1;
};

// Gives a lit, fogged program its constant uniforms (sun, fog colour and
// density) and finds the others. GL keeps uniform values with the program,
// so they hold for every later draw with it. Leaves the program in use.
ShadedUniforms SetUpShadedProgram(GLuint program, const Atmosphere& air);

// Uses the program and gives it the frame's view, projection and camera.
void SetShading(GLuint program, const ShadedUniforms& uniforms, const FrameView& frame);

#endif
