// The GL entry points and the shading language the batch's shaders are written in:
// OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (WebGL 2) in the browser. Mesa
// (through glvnd's libGL) and emscripten both export every core function, so the
// layer calls them directly instead of loading pointers.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// GLSL ES has no default float precision in fragment shaders.
inline constexpr char glslHeader[] = "#version 300 es\nprecision highp float;\n";
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
inline constexpr char glslHeader[] = "#version 330 core\n";
#endif
