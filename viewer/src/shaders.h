// GLSL sources of the viewer and the program builder.
#ifndef QXCAM_VIEWER_SHADERS_H
#define QXCAM_VIEWER_SHADERS_H

#include <epoxy/gl.h>

#include <string>

extern const char* const kTerrainVertexShader;
extern const char* const kTerrainFragmentShader;
extern const char* const kBoxVertexShader;
extern const char* const kBoxFragmentShader;
extern const char* const kSkyVertexShader;
extern const char* const kSkyFragmentShader;
extern const char* const kTextVertexShader;
extern const char* const kTextFragmentShader;

// Compiles and links a program; 0 with the compiler's log on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

#endif
