// The GL entry points of the Windows build, looked up once a context exists, and the context version.
#include "gfx_gl.hpp"

#ifdef _WIN32
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#endif

#ifdef _WIN32
#define PELMORA_GL_DEFINE(type, name) type pelmora_##name = nullptr;
PELMORA_GL_FUNCTIONS(PELMORA_GL_DEFINE)
#undef PELMORA_GL_DEFINE
#endif

namespace pelmora::gfx {

#ifdef _WIN32
namespace {

// wglGetProcAddress of some drivers answers 1, 2, 3 or -1 for a function it does not have.
void* lookUp(const char* name) {
    void* function = SDL_GL_GetProcAddress(name);
    const auto value = reinterpret_cast<std::intptr_t>(function);
    if (value >= -1 && value <= 3) return nullptr;
    return function;
}

}  // namespace

bool loadGlFunctions(const char** missing) {
    const char* first = nullptr;
#define PELMORA_GL_LOAD(type, name)                         \
    pelmora_##name = reinterpret_cast<type>(lookUp(#name)); \
    if (pelmora_##name == nullptr && first == nullptr) first = #name;
    PELMORA_GL_FUNCTIONS(PELMORA_GL_LOAD)
#undef PELMORA_GL_LOAD
    if (missing != nullptr) *missing = first;
    return first == nullptr;
}

int glContextVersion() {
    if (pelmora_glGetString == nullptr) return 0;
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (text == nullptr || std::sscanf(text, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}
#else
bool loadGlFunctions(const char** missing) {
    if (missing != nullptr) *missing = nullptr;
    return true;
}

int glContextVersion() { return epoxy_gl_version(); }
#endif

}  // namespace pelmora::gfx
