// Shaders for meshes: compile and link through the layer's program builder (which binds the fixed
// attribute slots before linking), the location table, uniform lookup and writes.
#include <cstdio>

#include "gfx_3d_internal.hpp"

namespace {

// The stages a null text stands for: vertex colour times colDiffuse, as the layer's default shader.
const char* const kDefaultVertex = R"(#version 330
in vec3 vertexPosition;
in vec4 vertexColor;
uniform mat4 mvp;
out vec4 fragColor;
void main() {
  fragColor = vertexColor;
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

const char* const kDefaultFragment = R"(#version 330
in vec4 fragColor;
uniform vec4 colDiffuse;
out vec4 finalColor;
void main() { finalColor = fragColor * colDiffuse; }
)";

}  // namespace

Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode) {
    using namespace pelmora::gfx;
    if (!state().ready) return {0, nullptr};
    flushBatch();
    // buildProgram logs the GLSL log of a failure; the shader is then {0, nullptr} and every draw with it
    // takes the default shader without a word more.
    GLuint program = buildProgram(vsCode ? vsCode : kDefaultVertex, fsCode ? fsCode : kDefaultFragment);
    if (program == 0) return {0, nullptr};
    countGlObjects(1);
    Shader shader{program, static_cast<int*>(MemAlloc(SHADER_LOC_COUNT * sizeof(int)))};
    shader.locs[SHADER_LOC_VERTEX_POSITION] = glGetAttribLocation(program, "vertexPosition");
    shader.locs[SHADER_LOC_VERTEX_NORMAL] = glGetAttribLocation(program, "vertexNormal");
    shader.locs[SHADER_LOC_VERTEX_COLOR] = glGetAttribLocation(program, "vertexColor");
    shader.locs[SHADER_LOC_MATRIX_MVP] = glGetUniformLocation(program, "mvp");
    shader.locs[SHADER_LOC_MATRIX_NORMAL] = glGetUniformLocation(program, "matNormal");
    shader.locs[SHADER_LOC_COLOR_DIFFUSE] = glGetUniformLocation(program, "colDiffuse");
    return shader;
}

void UnloadShader(Shader shader) {
    using namespace pelmora::gfx;
    if (shader.id != 0 && state().ready) {
        flushBatch();
        glDeleteProgram(shader.id);
        countGlObjects(-1);
    }
    MemFree(shader.locs);
}

int GetShaderLocation(Shader shader, const char* uniformName) {
    if (shader.id == 0 || !uniformName || !pelmora::gfx::state().ready) return -1;
    return glGetUniformLocation(shader.id, uniformName);
}

void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType) {
    using namespace pelmora::gfx;
    if (shader.id == 0 || locIndex < 0 || !value || !state().ready) return;
    glUseProgram(shader.id);
    const auto* v = static_cast<const float*>(value);
    switch (uniformType) {
        case SHADER_UNIFORM_FLOAT: glUniform1fv(locIndex, 1, v); break;
        case SHADER_UNIFORM_VEC2: glUniform2fv(locIndex, 1, v); break;
        case SHADER_UNIFORM_VEC3: glUniform3fv(locIndex, 1, v); break;
        case SHADER_UNIFORM_VEC4: glUniform4fv(locIndex, 1, v); break;
        case SHADER_UNIFORM_INT: glUniform1iv(locIndex, 1, static_cast<const int*>(value)); break;
        default: break;
    }
    glUseProgram(0);
}
