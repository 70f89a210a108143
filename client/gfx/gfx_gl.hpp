// The OpenGL API of the graphics layer. Linux builds take it from libepoxy. The Windows build declares
// every OpenGL 3.3 core function as a pointer of its own (gl* names are macros for them) and fills the
// pointers through SDL once a context exists: opengl32.dll exports OpenGL 1.1 only, the rest comes from
// the driver.
#pragma once

#ifdef _WIN32
// glcorearb.h takes the whole of windows.h for this one macro otherwise, and with it names such as
// Rectangle that the layer's own API uses.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#include <GL/glcorearb.h>

#include "gfx_gl_functions.h"

#define PELMORA_GL_DECLARE(type, name) extern type pelmora_##name;
PELMORA_GL_FUNCTIONS(PELMORA_GL_DECLARE)
#undef PELMORA_GL_DECLARE
#else
#include <epoxy/gl.h>
#endif

namespace pelmora::gfx {

// Makes the GL functions of the current context callable; false, with the name of the first missing
// function in *missing, if the driver lacks one. Does nothing on Linux, where libepoxy resolves them.
bool loadGlFunctions(const char** missing);

// The version of the current context as major * 10 + minor (33 for OpenGL 3.3), 0 if unknown.
int glContextVersion();

}  // namespace pelmora::gfx
