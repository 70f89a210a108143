// GLSL programs: compile and link with the fixed attribute slots, the location table, uniforms, and
// the default mesh program (vertex colour times colDiffuse) that stands in for any unusable shader.
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "gfx_3d_internal.hpp"

namespace pelmora::gfx {

namespace {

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

Shader gDefault{0, nullptr};

GLuint compileStage(GLenum stage, const char* code) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &code, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  std::fprintf(stderr, "gfx: %s shader does not compile:\n%s\n", stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
               log.c_str());
  glDeleteShader(shader);
  return 0;
}

Shader linkProgram(const char* vsCode, const char* fsCode) {
  GLuint vs = compileStage(GL_VERTEX_SHADER, vsCode ? vsCode : kDefaultVertex);
  GLuint fs = compileStage(GL_FRAGMENT_SHADER, fsCode ? fsCode : kDefaultFragment);
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return {0, nullptr};
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, kAttribPosition, "vertexPosition");
  glBindAttribLocation(program, kAttribNormal, "vertexNormal");
  glBindAttribLocation(program, kAttribColor, "vertexColor");
  glLinkProgram(program);
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    std::fprintf(stderr, "gfx: shader program does not link:\n%s\n", log.c_str());
    glDeleteProgram(program);
    return {0, nullptr};
  }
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

}  // namespace

Shader defaultMeshShader() {
  if (gDefault.id == 0) gDefault = linkProgram(kDefaultVertex, kDefaultFragment);
  return gDefault;
}

void releaseDefaultMeshShader() {
  if (gDefault.id == 0) return;
  Shader shader = gDefault;
  gDefault = {0, nullptr};
  UnloadShader(shader);
}

}  // namespace pelmora::gfx

Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode) { return pelmora::gfx::linkProgram(vsCode, fsCode); }

void UnloadShader(Shader shader) {
  if (shader.id != 0) {
    pelmora::gfx::flushBatch();
    glDeleteProgram(shader.id);
    pelmora::gfx::countGlObjects(-1);
  }
  MemFree(shader.locs);
}

int GetShaderLocation(Shader shader, const char* uniformName) {
  if (shader.id == 0 || !uniformName) return -1;
  return glGetUniformLocation(shader.id, uniformName);
}

void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType) {
  if (shader.id == 0 || locIndex < 0 || !value) return;
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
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
  glUseProgram(static_cast<GLuint>(previous));
}
