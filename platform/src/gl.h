// OpenGL 3.3 core entry points. Mesa (through glvnd's libGL) exports every core
// function, so the layer calls them directly instead of loading pointers.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
